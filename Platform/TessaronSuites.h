// Host plug-in suites and the project converter records (host formats, C layout).
#pragma once
#include "Platform/KSLUnknown.h"
#include <cstddef>
#include <cstdint>

namespace tess {

inline constexpr char kProjectConverterSuiteName[] = "Tessaron Project Converter Suite";
inline constexpr int kProjectConverterSuiteVersion = 1;
inline constexpr char kPrivateDialogSuiteName[] = "Tessaron Private Dialog Suite";
inline constexpr int kPrivateDialogSuiteVersion = 1;

extern "C" {

struct BasicSuite {
    // Entry 0: 0 when the suite was handed out in *outSuite.
    int (*RequestSuite)(const char* name, int version, const void** outSuite);
};

struct ProjectConverterSuite {
    // Entry 0: 0 lets the transfer go on, any other value stops it.
    int (*WriteProjectBytes)(void* hostHandle, uint32_t byteCount, const void* buffer);
    // Entry 1: fills buffer, stores the count, clears *more with the last chunk; negative fails.
    int (*ReadProjectBytes)(void* hostHandle, uint8_t* more, uint32_t* byteCount, void* buffer);
};

struct PrivateDialogSuite {
    // Entry 0: runs one modal dialog fed by the data-exchange object; returns when it closed.
    int (*RunDialog)(const char* dialogID, KSL::KSLUnknown* dataExchange);
};

struct HostTable {
    const BasicSuite* (*GetBasicSuite)();
};

// Selector 0: filled by the module.
struct ConverterInfoRecord {
    uint8_t importOffered;
    uint8_t reserved;
    char16_t importDescription[30];
    char16_t importPattern[30];
    char16_t importFormatName[30];
    uint8_t importFlag;
    uint8_t exportOffered;
    char16_t exportDescription[30];
    char16_t exportPattern[30];
    char16_t exportFormatName[30];
    uint8_t exportFlag;
};

// Selector 2 (import) and 4 (export): filled by the host.
struct ConverterTransferRecord {
    void* hostHandle;
    const char16_t* path;
    void* buffer;
    int32_t bufferSize;
    int32_t padding;
    const HostTable* host;
};

} // extern "C"

using ConverterImportRecord = ConverterTransferRecord;
using ConverterExportRecord = ConverterTransferRecord;

static_assert(offsetof(ConverterInfoRecord, importDescription) == 0x002);
static_assert(offsetof(ConverterInfoRecord, importPattern) == 0x03E);
static_assert(offsetof(ConverterInfoRecord, importFormatName) == 0x07A);
static_assert(offsetof(ConverterInfoRecord, importFlag) == 0x0B6);
static_assert(offsetof(ConverterInfoRecord, exportOffered) == 0x0B7);
static_assert(offsetof(ConverterInfoRecord, exportDescription) == 0x0B8);
static_assert(offsetof(ConverterInfoRecord, exportPattern) == 0x0F4);
static_assert(offsetof(ConverterInfoRecord, exportFormatName) == 0x130);
static_assert(offsetof(ConverterInfoRecord, exportFlag) == 0x16C);
static_assert(offsetof(ConverterTransferRecord, path) == 0x08);
static_assert(offsetof(ConverterTransferRecord, buffer) == 0x10);
static_assert(offsetof(ConverterTransferRecord, bufferSize) == 0x18);
static_assert(offsetof(ConverterTransferRecord, host) == 0x20);

// Selectors of xProjectConverterEntry.
inline constexpr int kSelector_Describe = 0;
inline constexpr int kSelector_Import = 2;
inline constexpr int kSelector_Export = 4;

using ProjectConverterEntryFn = int (*)(int selector, void* record);
inline constexpr char kProjectConverterEntryName[] = "xProjectConverterEntry";

} // namespace tess
