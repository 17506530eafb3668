// Localisation keys of the reader's own warnings: the faults it works around that the shared
// message table has no line for. Same form as TessAAF::Msg.
#pragma once

namespace AAF::ReaderMsg {

#define TESS_READER_KEY(name, text) inline constexpr char name[] = "$$$/Tessaron/AAF/" #name "=" text "\r\n\r\n";

TESS_READER_KEY(MasterMobSkipped, "Cannot read MasterMob (MobName: \"@0\", MobID: @1): AAF error @2. The master clip was left out.")
TESS_READER_KEY(CompositionMobSkipped, "Cannot read CompositionMob (MobName: \"@0\", MobID: @1): AAF error @2. The sequence was left out.")
TESS_READER_KEY(ClipMediaMissing, "Cannot find the media of clip \"@0\" (Sequence: \"@1\", Track: @2, Position: @3, Time: @4). A gap was left in its place.")
TESS_READER_KEY(ExtractAudioFailed, "Cannot extract the embedded audio in SourceMob (MobName: \"@0\", MobID: @1) to \"@2\": error @3. Placeholder footage was created for the embedded audio.")

#undef TESS_READER_KEY

} // namespace AAF::ReaderMsg
