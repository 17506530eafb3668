// The conversion log and the localised messages of the module.
//
// Every user-visible text is a key "$$$/Tessaron/AAF/" name "=" English text, resolved through the
// host localizer, with "@0".."@9" replaced by values. Log lines end with two CR LF pairs (part of
// the key text), so lines stand separated by one empty line.
#pragma once
#include "Platform/kvoString.h"
#include <cstdint>
#include <string_view>

namespace TessAAF {

using kvocore::UTF16String;

// The one process-wide warning text. Cleared by the drivers at the start of each import or export,
// appended to by the conversion (on the worker thread), read by the drivers after the operation
// ended. One conversion runs at a time, so no lock.
UTF16String& ConversionLog();
// Until called again with null, the calling thread's log is the given text instead: work done
// apart keeps its messages there, to be added to the log in their order later. Returns the
// text the thread had before (null for the log itself).
UTF16String* RedirectConversionLog(UTF16String* to);
// Empties the log that the calling thread currently writes to. While a ConversionLogHold lives on
// that thread, this is the held text, and the shared log keeps its messages; a driver that wants
// to start a run with an empty shared log must therefore call it outside any hold.
void ClearConversionLog();
// Asks about the calling thread's current log, as ClearConversionLog does. Messages held by
// another thread do not count until they have been appended, so ask only after the held texts have
// been joined to the log, or a run with warnings may look as if it had none.
bool ConversionLogIsEmpty();

// While it lives, its thread's log is held (RedirectConversionLog for a scope): a helper thread's
// messages, which the worker appends to the log where they belong in its order.
class ConversionLogHold {
public:
    // Keeps a pointer to held, so that string must outlive this object. It is not cleared here:
    // new messages are added after whatever it already contains. Nor does anything copy it to the
    // outer log at the end; the code that owns the string has to append it.
    explicit ConversionLogHold(UTF16String& held);
    // Restores the text that was current when this object was made, on the thread that runs the
    // destructor. It must therefore be destroyed on the thread that created it, and nested holds
    // must end in reverse order: with A made first and B second, ending B returns to A's text and
    // ending A returns to the log before both. Ordinary local variables give this order by
    // themselves, also when an exception leaves the scope.
    ~ConversionLogHold();
    // A copy would restore the same outer text a second time, at whatever moment it died, and
    // could cut short a redirection set up in between. Declaring this also keeps the compiler from
    // supplying a move constructor, so a hold stays in the scope where it was made.
    ConversionLogHold(const ConversionLogHold&) = delete;
    // Assignment would overwrite mOuter, and the text that this hold has to restore would be lost.
    ConversionLogHold& operator=(const ConversionLogHold&) = delete;

private:
    // The thread's redirection before this hold: null if messages went to the shared log,
    // otherwise the text of an enclosing hold. It is not owned, and the string behind it must
    // still exist when the destructor puts it back, because later messages are written there.
    UTF16String* mOuter;
};

// The localised text of a key.
UTF16String LocalizedText(const char* key);
// The localised text of a key with the placeholders replaced (missing values are empty).
UTF16String FormatMessage(const char* key, std::u16string_view v0 = {}, std::u16string_view v1 = {},
                          std::u16string_view v2 = {}, std::u16string_view v3 = {},
                          std::u16string_view v4 = {}, std::u16string_view v5 = {},
                          std::u16string_view v6 = {}, std::u16string_view v7 = {},
                          std::u16string_view v8 = {}, std::u16string_view v9 = {});
// Appends FormatMessage(key, values...) to the log unchanged.
void AppendToConversionLog(const char* key, std::u16string_view v0 = {}, std::u16string_view v1 = {},
                           std::u16string_view v2 = {}, std::u16string_view v3 = {},
                           std::u16string_view v4 = {}, std::u16string_view v5 = {},
                           std::u16string_view v6 = {}, std::u16string_view v7 = {},
                           std::u16string_view v8 = {}, std::u16string_view v9 = {});

// Import timeline warning: "@0" item, "@1" sequence, "@2" track number from 1, "@3" position in
// edit units ("%I64d"), "@4" timecode text.
void AppendImportTimelineWarning(const char* key, std::u16string_view item, std::u16string_view sequence,
                                 int32_t trackNumber, int64_t position, std::u16string_view timecode);
// Export timeline warning: "@0" item, "@1" sequence, "@2" track name, "@3" track number from 1,
// "@4" position in edit units, "@5" timecode text.
void AppendExportTimelineWarning(const char* key, std::u16string_view item, std::u16string_view sequence,
                                 std::u16string_view trackName, int32_t trackNumber, int64_t position,
                                 std::u16string_view timecode);

// "%d" and "%I64d" as host text.
UTF16String NumberText(int32_t value);
// The wide form is for positions, which are 64-bit counts and may not fit NumberText. There is no
// grouping and no padding, and negative values keep their sign: -1500 gives "-1500". The result is
// a new string; when it is passed on as a view, it must live as long as that view is used, which a
// temporary inside the call's own argument list does.
UTF16String NumberText64(int64_t value);

// The template with "@0" replaced by the file name (with extension) of path, the others empty.
void FormatWithFileName(UTF16String& out, const UTF16String& tmpl, const UTF16String& path);

} // namespace TessAAF

// The message keys, named after their key names.
namespace TessAAF::Msg {

// Builds a constant and its key from the same name. TESS_AAF_KEY(ImportingAAF, "Importing @0")
// defines ImportingAAF as "$$$/Tessaron/AAF/ImportingAAF=Importing @0", and formatting it with
// "cut.aaf" gives "Importing cut.aaf" when there is no translation. Renaming a constant therefore
// changes its key path, and translations stored under the old path are no longer found. Changing
// the English text leaves the path alone, but the numbers of its placeholders must still agree
// with the values that callers pass. Translations may place them in another order, since they are
// matched by number.
#define TESS_AAF_KEY(name, text) inline constexpr char name[] = "$$$/Tessaron/AAF/" #name "=" text;
// The same construction under another path, used for the names of the export file filters. The
// path is part of the lookup, so moving an entry from one macro to the other changes its key even
// though the constant keeps its name: ExportAllFileFilter is looked up as
// "$$$/Tessaron/Libraries/AAF/ExportAllFileFilter". Code that uses the constant would still build,
// but would fall back to the English text if only the former path is translated.
#define TESS_AAF_LIB_KEY(name, text) inline constexpr char name[] = "$$$/Tessaron/Libraries/AAF/" #name "=" text;
// Joined to the message by the compiler, which merges neighbouring string literals; the place
// texts further down are inserted in the same way. The line ends belong to the English text after
// "=", not to the key path, so a translation has to bring its own or the next message follows on
// the same line. Texts for dialogs, titles and prompts leave it out because they are not log
// lines. These macros are expanded where a key is defined, so they must stay defined until the
// last key of the list.
#define TESS_CRLF2 "\r\n\r\n"

// Dialogs and operation titles.
TESS_AAF_KEY(ImportingAAF, "Importing @0")
TESS_AAF_KEY(ExportingProject, "Exporting @0")
TESS_AAF_KEY(ImportingAAFFile, "Importing AAF File...")
TESS_AAF_KEY(ExportingAAF, "Exporting AAF File...")
TESS_AAF_KEY(ImportLogDialogTitle, "AAF Import Log")
TESS_AAF_KEY(ImportLogText, "The AAF file \"@0\" could not be imported completely and/or accurately, as logged below:")
TESS_AAF_KEY(ExportLogDialogTitle, "AAF Export Log")
TESS_AAF_KEY(ExportLogText, "The AAF file \"@0\" could not be exported completely and/or accurately, as logged below:")
TESS_AAF_KEY(ExportNotAvailable, "This version cannot write AAF files yet: nothing was exported." TESS_CRLF2)
TESS_AAF_LIB_KEY(ExportWAVFileFilter, "WAVE (*.wav)")
TESS_AAF_LIB_KEY(ExportAIFFileFilter, "AIFC (*.aif)")
TESS_AAF_LIB_KEY(ExportAllFileFilter, "All")
inline constexpr char InputContractViolation[] =
    "$$$/kvocore/utility/Error/Contract/InputContractViolation=An input contract violation has occurred!";

// The reader.
TESS_AAF_KEY(AAFImportTitle, "AAF Import")
TESS_AAF_KEY(MediaRelinkPrompt, "Cannot find \"@0\", but found a file of the same name in \"@1\". Relink with this found file (Yes) or replace with placeholder (No)? Note: Your choice here will be used for other offline media files with matching replacements in \"@2\" or its subfolders.")
TESS_AAF_KEY(AAFImportExtractAudioTitle, "AAF Import: Extract Audio")
TESS_AAF_KEY(ExtractEmbeddedAudioPrompt, "Embedded audio using the @0 codec was found in SourceMob (MobName: \"@1\", MobID: @2). \nExtract to a file (Yes) or replace with placeholder (No)?")
TESS_AAF_KEY(ExtractAudioUnsupportedCodec, "Cannot extract the embedded audio in SourceMob (MobName: \"@0\", MobID: \"@1\") because the audio codec is neither AIFC nor WAVE. Only WAVE and AIFC audio codecs are supported. Placeholder footage was created for the embedded audio." TESS_CRLF2)
TESS_AAF_KEY(NoInfoInMasterMob, "No info was found in MasterMob (MobName: \"@0\", MobID: \"@1\")." TESS_CRLF2)
TESS_AAF_KEY(EssenceGroupFoundInMasterMob, "EssenceGroup was found in MasterMob (MobName: \"@0\", MobID: @1, SlotID: @2). Choice @3 was selected." TESS_CRLF2)
TESS_AAF_KEY(AudioConfigurationNotSupported, "Cannot load the AAF files that reference audio files with more than 2 mono streams.  Offending clip: @0" TESS_CRLF2)
TESS_AAF_KEY(AudioCannotLoadMultiSourceClip, "Cannot load clips that refer to separately generated media files.  Clip @0 will be set to offline." TESS_CRLF2)

// The import writers ("@0" item, "@1" sequence, "@2" track number, "@3" position, "@4" time).
TESS_AAF_KEY(CantImportVideoEffect, "Cannot import video effect \"@0\" (Sequence: \"@1\", Video Track: @2, Position: @3, Time: @4) because it is not supported. Effect was ignored." TESS_CRLF2)
TESS_AAF_KEY(AllVideoEffectParamsIgnored, "All parameters in video effect \"@0\" (Sequence: \"@1\", Video Track: @2, Position: @3, Time: @4) were ignored." TESS_CRLF2)
TESS_AAF_KEY(CantImportAudioEffect, "Cannot import audio effect \"@0\" (Sequence: \"@1\", Audio Track: @2, Position: @3, Time: @4) because it is not supported. Effect was ignored." TESS_CRLF2)
TESS_AAF_KEY(CantImportTransition, "Cannot import video transition \"@0\" (Sequence: \"@1\", Video Track: @2, Position: @3, Time: @4) because it is not supported. Transition was replaced by a Cross Dissolve." TESS_CRLF2)
TESS_AAF_KEY(CantImportAudioTransition, "Cannot import audio transition \"@0\" (Sequence: \"@1\", Audio Track: @2, Position: @3, Time: @4) because it is not supported. Transition was ignored." TESS_CRLF2)

// The writer.
TESS_AAF_KEY(AAFExportTitle, "AAF Export")
TESS_AAF_KEY(CantOverwriteReadOnly, "Cannot overwrite \"@0\" because it's either Read-only or currently opened by another program.")
TESS_AAF_KEY(CantEmbedAudioOpenFileError, "Cannot embed audio source \"@0\" because it cannot be opened. Tessaron KSL error number: @1." TESS_CRLF2)
TESS_AAF_KEY(CantEmbedAudioUnsupportedCodec, "Cannot embed audio source \"@0\" because its audio codec is not supported. Only WAVE and AIFC audio codecs are supported." TESS_CRLF2)
TESS_AAF_KEY(CantEmbedAudioErrorWritingEssence, "Cannot embed audio source \"@0\" because an error occurred when writing essence data. Tessaron KSL error number: @1." TESS_CRLF2)
TESS_AAF_KEY(CantEmbedAudioWithVideo, "Cannot embed audio because \"@0\" also contains video. Only audio-only media files can be embedded." TESS_CRLF2)
TESS_AAF_KEY(CantExportParameterType, "Cannot export parameter \"@0\" of effect \"@1\" because its value type is not known. The parameter was ignored." TESS_CRLF2)
TESS_AAF_KEY(CantExportParameterValue, "Cannot export parameter \"@0\" of effect \"@1\" because the file does not take its value. The parameter was ignored." TESS_CRLF2)

// The export converters ("@0" item, "@1" sequence, "@2" track name, "@3" track number,
// "@4" position, "@5" time).
#define TESS_EXPORT_PLACE "(Sequence: \"@1\", Video Track: \"@2\" (#@3), Position: @4, Time: @5)"
#define TESS_EXPORT_AUDIO_PLACE "(Sequence: \"@1\", Audio Track: \"@2\" (#@3), Position: @4, Time: @5)"
TESS_AAF_KEY(CantExportVariableRateVideo, "Cannot export variable rate video clip \"@0\" " TESS_EXPORT_PLACE " because variable rate export is not supported." TESS_CRLF2)
TESS_AAF_KEY(ExportFilledStretchedAudio, "Cannot export stretched audio clip \"@0\" " TESS_EXPORT_AUDIO_PLACE " because stretched audio is not supported. Converting to a non-stretched audio clip, with filler added to match the original stretch duration." TESS_CRLF2)
TESS_AAF_KEY(ExportTrimmedStretchedAudio, "Cannot export stretched audio clip \"@0\" " TESS_EXPORT_AUDIO_PLACE " because stretched audio is not supported. Converting to a non-stretched audio clip, trimmed to match the original stretch duration." TESS_CRLF2)
TESS_AAF_KEY(CantExportMonoAsStereo, "Cannot export mono audio clip \"@0\" as stereo because it is not supported by AAF Specification. The mono clip was ignored." TESS_CRLF2)
TESS_AAF_KEY(MergedClipExportedAsSequence, "The merged clip \"@0\" will be exported as a sequence." TESS_CRLF2)
TESS_AAF_KEY(CantRetainNestedSequence, "Cannot retain the nested sequence \"@0\" " TESS_EXPORT_PLACE " because nested sequences are not supported by Avid editing systems. Contents of the nested sequence will be placed directly in this sequence. Any existing trimming and applied effects are ignored." TESS_CRLF2)
TESS_AAF_KEY(CantRetainNestedAudioSequence, "Cannot retain the nested sequence \"@0\" " TESS_EXPORT_AUDIO_PLACE " because nested sequences are not supported by Avid editing systems. Contents of the nested sequence will be placed directly in this sequence. Any existing trimming and applied effects are ignored." TESS_CRLF2)
TESS_AAF_KEY(CantRetainReversedNestedSequence, "Cannot play the contents of the nested sequence \"@0\" " TESS_EXPORT_PLACE " in reverse because nested sequences are not supported by Avid editing systems. The contents were placed in this sequence playing forward." TESS_CRLF2)
TESS_AAF_KEY(CantRetainReversedNestedAudioSequence, "Cannot play the contents of the nested sequence \"@0\" " TESS_EXPORT_AUDIO_PLACE " in reverse because nested sequences are not supported by Avid editing systems. The contents were placed in this sequence playing forward." TESS_CRLF2)
TESS_AAF_KEY(CantFlattenNestedSequenceInItself, "Cannot place the contents of the nested sequence \"@0\" " TESS_EXPORT_PLACE " in this sequence because the nested sequence contains this sequence. The clip was ignored." TESS_CRLF2)
TESS_AAF_KEY(CantFlattenNestedAudioSequenceInItself, "Cannot place the contents of the nested sequence \"@0\" " TESS_EXPORT_AUDIO_PLACE " in this sequence because the nested sequence contains this sequence. The clip was ignored." TESS_CRLF2)
TESS_AAF_KEY(MovedOverlappingClip, "The clip \"@0\" " TESS_EXPORT_PLACE " would overlap another clip on its track once nested sequences are placed in this sequence. It was moved to the next free video track up." TESS_CRLF2)
TESS_AAF_KEY(MovedOverlappingAudioClip, "The clip \"@0\" " TESS_EXPORT_AUDIO_PLACE " would overlap another clip on its track once nested sequences are placed in this sequence. It was moved to the next free audio track up." TESS_CRLF2)
TESS_AAF_KEY(CantExportLegacyRotation, "Cannot export \"Rotation\" property of video effect \"@0\" " TESS_EXPORT_PLACE " because it is not supported by Avid editing systems. \"Rotation\" property was ignored." TESS_CRLF2)
TESS_AAF_KEY(CantExportLegacyTrackVolume, "Cannot export the volume of audio track \"@2\" (#@3) in sequence \"@1\" because track volume is not supported by Avid editing systems. The track volume was ignored." TESS_CRLF2)
TESS_AAF_KEY(CantExportLegacyTrackPan, "Cannot export the pan of audio track \"@2\" (#@3) in sequence \"@1\" because track pan is not supported by Avid editing systems. The track pan was ignored." TESS_CRLF2)
TESS_AAF_KEY(CantExportVideoEffect, "Cannot export video effect \"@0\" " TESS_EXPORT_PLACE " because it is not supported. Effect was ignored." TESS_CRLF2)
TESS_AAF_KEY(AllVideoEffecParamsIgnored, "All parameters in video effect \"@0\" " TESS_EXPORT_PLACE " were ignored." TESS_CRLF2)
TESS_AAF_KEY(CantExportZoom, "Cannot export \"Zoom\" property of video effect \"@0\" " TESS_EXPORT_PLACE " because it is not supported. \"Zoom\" property was ignored." TESS_CRLF2)
TESS_AAF_KEY(ConvertedRotation, "Converted \"Rotation\" property of video effect \"@0\" " TESS_EXPORT_PLACE " to an equivalent angle between 0 and 360. Number of revolutions was ignored." TESS_CRLF2)
TESS_AAF_KEY(CantExportUnsupportedAudioEffect, "Cannot export audio effect \"@0\" " TESS_EXPORT_AUDIO_PLACE " because it is not supported. Effect was ignored." TESS_CRLF2)
TESS_AAF_KEY(UnsupportedVideoTransition, "Cannot export video transition \"@0\" " TESS_EXPORT_PLACE " because it is not supported. Transition was replaced by a Video Dissolve." TESS_CRLF2)
TESS_AAF_KEY(CantExportSingleInputVideoTransition, "Cannot export video transition \"@0\" " TESS_EXPORT_PLACE " because single-input transitions are not supported by the AAF Specification." TESS_CRLF2)
TESS_AAF_KEY(CannotExportBorderProperties, "Cannot export the \"Border Width\", \"Border Color\", and \"Anti-aliasing Quality\" properties of video transition \"@0\" " TESS_EXPORT_PLACE " because they are not supported. Those properties were ignored." TESS_CRLF2)
TESS_AAF_KEY(ConvertedBottomLeftOfWipe, "Converted \"Bottom Left\" direction of video transition \"@0\" " TESS_EXPORT_PLACE " to the equivalent \"Top Right\" direction with Reverse set, because no exact SMPTE wipe exists." TESS_CRLF2)
TESS_AAF_KEY(ConvertedBottomRightOfWipe, "Converted \"Bottom Right\" direction of video transition \"@0\" " TESS_EXPORT_PLACE " to the equivalent \"Top Left\" direction with Reverse set, because no exact SMPTE wipe exists." TESS_CRLF2)
TESS_AAF_KEY(ConvertedBottomOfWipe, "Converted \"Bottom\" direction of video transition \"@0\" " TESS_EXPORT_PLACE " to the equivalent \"Top\" direction with Reverse set, because no exact SMPTE wipe exists." TESS_CRLF2)
TESS_AAF_KEY(ConvertedRightOfWipe, "Converted \"Right\" direction of video transition \"@0\" " TESS_EXPORT_PLACE " to the equivalent \"Left\" direction with Reverse set, because no exact SMPTE wipe exists." TESS_CRLF2)
TESS_AAF_KEY(CantExportUnsupportedAudioTransition, "Cannot export audio transition \"@0\" " TESS_EXPORT_AUDIO_PLACE " because it is not supported. Transition was ignored." TESS_CRLF2)
TESS_AAF_KEY(ExportZeroSpeedAsNormal, "Cannot export the speed 0 of video clip \"@0\" " TESS_EXPORT_PLACE " because it has no speed ratio. The clip was exported at normal speed." TESS_CRLF2)
TESS_AAF_KEY(ExportSaturatedParameter, "A value of video effect \"@0\" " TESS_EXPORT_PLACE " is too large to be exported. The largest value that can be written was used instead." TESS_CRLF2)
TESS_AAF_KEY(ShortenedVideoTransition, "Video transition \"@0\" " TESS_EXPORT_PLACE " needs more frames before the clip's in point than its media has. The transition was shortened to the frames there are." TESS_CRLF2)
TESS_AAF_KEY(CantExportClipWithoutSource, "Cannot export video clip \"@0\" " TESS_EXPORT_PLACE " because its clip, master clip or media source is missing from the project. The clip was ignored." TESS_CRLF2)
TESS_AAF_KEY(CantExportAudioClipWithoutSource, "Cannot export audio clip \"@0\" " TESS_EXPORT_AUDIO_PLACE " because its clip, master clip or media source is missing from the project. The clip was ignored." TESS_CRLF2)
TESS_AAF_KEY(CantExportMasterClip, "Cannot export master clip \"@0\" because it could not be converted. The master clip was ignored." TESS_CRLF2)
TESS_AAF_KEY(CantExportMasterClipWithoutMedia, "Cannot export master clip \"@0\" because it has no media source with the streams it names. The master clip was ignored." TESS_CRLF2)
TESS_AAF_KEY(CantExportSequenceCompletely, "The sequence \"@0\" could not be converted completely. It was exported with the tracks and clips converted so far." TESS_CRLF2)
TESS_AAF_KEY(CantWriteMediaSource, "Cannot write media source \"@0\" to the AAF file. The media source was ignored." TESS_CRLF2)
TESS_AAF_KEY(CantSaveAAFFileBecause, "Cannot save the AAF file because an error occurred when writing it: @0. Tessaron KSL error number: @1. Nothing was exported." TESS_CRLF2)
TESS_AAF_KEY(CantSaveAAFFile, "Cannot save the AAF file because an error occurred when writing it. Tessaron KSL error number: @0. Nothing was exported." TESS_CRLF2)
TESS_AAF_KEY(CantWriteComposition, "Cannot write sequence \"@0\" to the AAF file completely. Clips that refer to it may be empty." TESS_CRLF2)
TESS_AAF_KEY(NestedSequenceCycle, "The sequence \"@0\" nests the sequence \"@1\", which nests \"@0\" in turn. The nested clips of \"@1\" in \"@0\" refer to no sequence." TESS_CRLF2)

// The runs and the drivers: why a file was not read or written.
TESS_AAF_KEY(CannotReadAAFFile, "Cannot read the AAF file \"@0\": it is not an AAF file or it is damaged." TESS_CRLF2)
TESS_AAF_KEY(CannotReadProjectTemplate, "Cannot read the project template \"@0\"; the import needs it beside the module." TESS_CRLF2)
TESS_AAF_KEY(CannotWriteProject, "Cannot write the imported project in the temporary folder \"@0\": @1." TESS_CRLF2)
TESS_AAF_KEY(AAFFileMissing, "Cannot read the AAF file \"@0\": it does not exist." TESS_CRLF2)
TESS_AAF_KEY(AAFFileIsFolder, "Cannot read the AAF file \"@0\": it is a folder." TESS_CRLF2)
TESS_AAF_KEY(AAFFileNotRegular, "Cannot read the AAF file \"@0\": it is not a regular file (a pipe, a device or a socket)." TESS_CRLF2)
TESS_AAF_KEY(AAFFileUnreadable, "Cannot read the AAF file \"@0\": @1." TESS_CRLF2)
TESS_AAF_KEY(CannotWriteTemporaryFolder, "The temporary folder \"@0\" cannot be written: @1." TESS_CRLF2)
TESS_AAF_KEY(CannotReadTemporaryProject, "The imported project in the temporary folder \"@0\" cannot be read: @1." TESS_CRLF2)
TESS_AAF_KEY(CannotWriteFolder, "The folder \"@0\" cannot be written: @1." TESS_CRLF2)
TESS_AAF_KEY(DestinationIsFolder, "Cannot write the AAF file \"@0\": it is a folder." TESS_CRLF2)
TESS_AAF_KEY(DestinationNotRegular, "Cannot write the AAF file \"@0\": it is not a regular file." TESS_CRLF2)
TESS_AAF_KEY(CannotReplaceDestination, "Cannot write the AAF file \"@0\": @1." TESS_CRLF2)

// The reader's own warnings: faults it works around.
TESS_AAF_KEY(MasterMobSkipped, "Cannot read MasterMob (MobName: \"@0\", MobID: @1): AAF error @2. The master clip was left out." TESS_CRLF2)
TESS_AAF_KEY(CompositionMobSkipped, "Cannot read CompositionMob (MobName: \"@0\", MobID: @1): AAF error @2. The sequence was left out." TESS_CRLF2)
TESS_AAF_KEY(ClipMediaMissing, "Cannot find the media of clip \"@0\" (Sequence: \"@1\", Track: @2, Position: @3, Time: @4). A gap was left in its place." TESS_CRLF2)
TESS_AAF_KEY(ExtractAudioFailed, "Cannot extract the embedded audio in SourceMob (MobName: \"@0\", MobID: @1) to \"@2\": error @3. Placeholder footage was created for the embedded audio." TESS_CRLF2)

// A speed control whose ratio varies over the clip ("@0".."@4" as the effect warnings).
TESS_AAF_KEY(CantImportVaryingSpeed, "Cannot import the varying speed of video effect \"@0\" (Sequence: \"@1\", Video Track: @2, Position: @3, Time: @4) because it is not supported. The clip plays at normal speed." TESS_CRLF2)

#undef TESS_EXPORT_PLACE
#undef TESS_EXPORT_AUDIO_PLACE
#undef TESS_CRLF2
#undef TESS_AAF_LIB_KEY
#undef TESS_AAF_KEY

} // namespace TessAAF::Msg
