// The AAF layer's interfaces: the map of what the reader and the writer call.
//
//   AAFTypes.h       results, value types and enumerations
//   AAFIds.h         class, type, property and definition ids; interface ids
//   AAFPtr.h         IUnknown and the smart pointer Ptr<T>
//   AAFInterfaces.h  the interfaces (file, header, dictionary, mobs, slots, segments, ...)
//
// Everything is in namespace aafstore; text is char16_t.
#pragma once
#include <string>
#include "AAFStore/AAFInterfaces.h"

namespace aafstore {

// ---- run-time loader: a counted state ----
// Each AAFLoad adds one; AAFUnload takes one away and answers AAFRESULT_NOT_INITIALIZED when
// nothing is loaded. Opening files does not depend on it.
AAFRESULT AAFLoad(const char* dllName = nullptr);
AAFRESULT AAFUnload();
aafUInt32 AAFLoadCount();

AAFRESULT AAFGetPluginManager(IAAFPluginManager** ppPluginManager);

// ---- files ----
// Opens an existing AAF file (512- or 4096-byte sectors) for reading. A file that is not an AAF
// compound file or is damaged fails with NOT_AAF_FILE, a big-endian one with BIG_ENDIAN;
// pMessage, when given, gets the one-line reason ("big-endian AAF files are not supported").
AAFRESULT AAFFileOpenExistingRead(const aafCharacter* pFileName, aafFileMode_t modeFlags, IAAFFile** ppFile,
                                  std::string* pMessage = nullptr);
// The same from bytes in memory.
AAFRESULT AAFFileOpenMemoryRead(const void* pData, size_t size, IAAFFile** ppFile, std::string* pMessage = nullptr);

// Mode flag of AAFFileOpenNewModify: write 512-byte sectors (version 3) instead of 4096.
inline constexpr aafFileMode_t kAAFFileModeSectors512 = 0x00010000;
// Creates a new file with Header, Dictionary, ContentStorage and one Identification from
// pIdent; nothing is written until Save. An existing file at the path is refused
// (FILE_EXISTS).
AAFRESULT AAFFileOpenNewModify(const aafCharacter* pFileName, aafFileMode_t modeFlags,
                               const aafProductIdentification_t* pIdent, IAAFFile** ppFile);

// A new random AUID and a new mob id (SMPTE UMID label, random material number).
aafUID_t NewAUID();
aafMobID_t NewMobID();

} // namespace aafstore
