// Interfaces of the dialog data-exchange objects, as the host's dialogs know them.
// The host's private dialog suite runs a dialog by identifier with one of these objects; the
// dialog reads its inputs from the object and writes its outputs back.
#pragma once
#include "Platform/KSLBatchOperation.h"
#include "Platform/KSLUnknown.h"
#include "Platform/kvoString.h"
#include <cstdint>

// These identifiers choose which dialog the host runs; the object handed over with one must
// implement the matching interface below, for example the Progress identifier with
// IAAFProgressDialogDataExchange.
inline constexpr char kAAFProgressDialogID[] = "com.quarn.dialogs.AAF.Progress.Modal";
inline constexpr char kAAFErrorLogDialogID[] = "com.quarn.dialogs.AAF.ErrorLog.Modal";
inline constexpr char kAAFMessageBoxDialogID[] = "com.quarn.dialogs.AAF.MessageBox.Modal";
inline constexpr char kAAFExportSettingsDialogID[] = "com.quarn.dialogs.AAF.ExportSettings.Modal";
inline constexpr char kAAFSaveFileDialogID[] = "com.quarn.dialogs.AAF.SaveFileDialog.Modal";

// Message box kinds and results.
inline constexpr uint32_t kMessageBoxKind_Notice = 0;
inline constexpr uint32_t kMessageBoxKind_Question = 2;
// Has the same number as kMessageBoxKind_Question but belongs to a different set of values:
// compare it with GetResult(), not with GetKind().
inline constexpr uint32_t kMessageBoxResult_Yes = 2;

// {0BE36FFC-C197-4B59-88A9-DADC953E6463}
inline constexpr KSL::InterfaceID IID_IAAFExportSettingsDataExchange{
    0x0BE36FFC, 0xC197, 0x4B59, {0x88, 0xA9, 0xDA, 0xDC, 0x95, 0x3E, 0x64, 0x63}};
// {5B3A5DCF-4D39-4444-B178-2EBAD7CDC4FC}
inline constexpr KSL::InterfaceID IID_IAAFProgressDialogDataExchange{
    0x5B3A5DCF, 0x4D39, 0x4444, {0xB1, 0x78, 0x2E, 0xBA, 0xD7, 0xCD, 0xC4, 0xFC}};
// {99BCDCF4-0CA6-442A-8637-07916375D3CE}
inline constexpr KSL::InterfaceID IID_IAAFLogDialogDataExchange{
    0x99BCDCF4, 0x0CA6, 0x442A, {0x86, 0x37, 0x07, 0x91, 0x63, 0x75, 0xD3, 0xCE}};
// {ED4733F7-6DAB-4806-B2A8-5DB74D794864}
inline constexpr KSL::InterfaceID IID_IAAFMessageBoxDataExchange{
    0xED4733F7, 0x6DAB, 0x4806, {0xB2, 0xA8, 0x5D, 0xB7, 0x4D, 0x79, 0x48, 0x64}};
// {4A161A76-AE7E-482B-B676-8458BC8C9A3C}
inline constexpr KSL::InterfaceID IID_IAAFSaveFileDialogDataExchange{
    0x4A161A76, 0xAE7E, 0x482B, {0xB6, 0x76, 0x84, 0x58, 0xBC, 0x8C, 0x9A, 0x3C}};

// An abstract interface shared with the host's dialogs. Calls go through the virtual table, so the
// order and signatures of these methods are part of the contract: reordering them or inserting one
// in the middle breaks callers built against the old layout. The same holds for the other
// interfaces here.
class IAAFExportSettingsDataExchange : public KSL::KSLUnknown {
public:
    // Flags travel as uint8_t rather than bool, which fixes their size at one byte on both sides.
    virtual void SetEmbedAudio(uint8_t embed) = 0;
    virtual uint8_t GetEmbedAudio() = 0;
    virtual void SetLegacyFormat(uint8_t legacy) = 0;
    virtual uint8_t GetLegacyFormat() = 0;
    virtual void SetCancelled(uint8_t cancelled) = 0;
    virtual uint8_t GetCancelled() = 0;
    virtual IAAFExportSettingsDataExchange* GetSelfRef() = 0;
};

// Carries the operation itself and no progress value. Progress and completion arrive as messages
// on the station of that operation, so a dialog that wants to follow it needs GetOperation() and
// its GetStationID().
class IAAFProgressDialogDataExchange : public KSL::KSLUnknown {
public:
    virtual void SetTitle(const kvocore::UTF16String& title) = 0;
    // Strings come back by value, so the caller's copy stays valid after a later SetTitle or the
    // release of this object.
    virtual kvocore::UTF16String GetTitle() = 0;
    // Takes a new reference of operation (may be null) and releases the one it replaces.
    virtual void SetOperation(KSL::IBatchOperation* operation) = 0;
    // A new reference, or null.
    virtual KSL::IBatchOperation* GetOperation() = 0;
    virtual void SetFlag(uint8_t flag) = 0;
    virtual uint8_t GetFlag() = 0;
    virtual IAAFProgressDialogDataExchange* GetSelfRef() = 0;
};

// Every property here is a string of the same type, so the compiler cannot catch a path passed as
// the message or as the log text.
class IAAFLogDialogDataExchange : public KSL::KSLUnknown {
public:
    virtual void SetFilePath(const kvocore::UTF16String& path) = 0;
    virtual kvocore::UTF16String GetFilePath() = 0;
    virtual void SetLogText(const kvocore::UTF16String& text) = 0;
    virtual kvocore::UTF16String GetLogText() = 0;
    virtual void SetMessage(const kvocore::UTF16String& message) = 0;
    virtual kvocore::UTF16String GetMessage() = 0;
    virtual void SetTitle(const kvocore::UTF16String& title) = 0;
    virtual kvocore::UTF16String GetTitle() = 0;
    virtual IAAFLogDialogDataExchange* GetSelfRef() = 0;
};

class IAAFMessageBoxDataExchange : public KSL::KSLUnknown {
public:
    virtual void SetKind(uint32_t kind) = 0;
    virtual uint32_t GetKind() = 0;
    virtual void SetTitle(const kvocore::UTF16String& title) = 0;
    virtual kvocore::UTF16String GetTitle() = 0;
    virtual void SetText(const kvocore::UTF16String& text) = 0;
    virtual kvocore::UTF16String GetText() = 0;
    // Kind and result are both plain uint32_t values, so nothing but the caller's care keeps a
    // kind constant out of this call.
    virtual void SetResult(uint32_t result) = 0;
    virtual uint32_t GetResult() = 0;
    virtual IAAFMessageBoxDataExchange* GetSelfRef() = 0;
};

class IAAFSaveFileDialogDataExchange : public KSL::KSLUnknown {
public:
    virtual void SetTitle(const kvocore::UTF16String& title) = 0;
    virtual kvocore::UTF16String GetTitle() = 0;
    virtual void SetPath(const kvocore::UTF16String& path) = 0;
    virtual kvocore::UTF16String GetPath() = 0;
    virtual void SetDefaultExtension(const kvocore::UTF16String& ext) = 0;
    virtual kvocore::UTF16String GetDefaultExtension() = 0;
    // Label, NUL, pattern, NUL, NUL.
    virtual void SetFilterList(const kvocore::UTF16String& filters) = 0;
    // The text has NULs inside it, so use its stored length and never treat it as a NUL-terminated
    // string. A label of 9 characters and a pattern of 5 make 9 + 1 + 5 + 1 + 1 = 17 units.
    virtual kvocore::UTF16String GetFilterList() = 0;
    virtual void SetFlag(uint8_t flag) = 0;
    virtual uint8_t GetFlag() = 0;
    virtual IAAFSaveFileDialogDataExchange* GetSelfRef() = 0;
};
