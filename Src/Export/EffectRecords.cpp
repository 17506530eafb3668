/*
 * Reads component chains, filter components, parameters and keyframes out of the project's XML,
 * each constructor filling its fields at once from the one element it gets. Chains and components
 * hold pointers to the referenced elements, null where a reference does not resolve, and the
 * caller builds the next record from each. A parameter cuts its keyframe text into pieces at ";"
 * and each piece at ","; the values stay text, since a position holds two numbers and a level only
 * one.
 */
#include "Export/EffectRecords.h"

namespace TessAAFExport {

// Splits at the first two commas: "100,0.5,0" gives time 100 and value "0.5". With no comma the
// whole piece is read as the time and the value stays empty.
KeyframeRecord::KeyframeRecord(std::string_view piece)
{
    const size_t first = piece.find(',');
    mTime = ParseInt64UTF8(piece.substr(0, first));
    if (first == std::string_view::npos)
        return;
    const std::string_view rest = piece.substr(first + 1);
    mValue = kvocore::utility::UTF8ToUTF16(rest.substr(0, rest.find(',')));
}

std::vector<KeyframeRecord> SplitKeyframes(std::string_view text)
{
    std::vector<KeyframeRecord> out;
    for (size_t end = text.find(';'); end != std::string_view::npos; end = text.find(';')) {
        out.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return out;
}

namespace {

// Unlike SplitKeyframes, this keeps a piece that no ";" ends, because substr then takes the whole
// text.
std::string_view FirstPiece(std::string_view text) { return text.substr(0, text.find(';')); }

} // namespace

// KeyframeRecord has no default constructor, so the start keyframe begins as an empty piece and is
// replaced only when the child exists.
ParamRecord::ParamRecord(const Element* e, const ExportProject&) : Item(e), mStartKeyframe(std::string_view())
{
    std::string_view text;
    if (ChildUTF8(e, u"Keyframes", text))
        mKeyframes = SplitKeyframes(text);
    if (ChildUTF8(e, u"StartKeyframe", text))
        mStartKeyframe = KeyframeRecord(FirstPiece(text));
}

VideoComponentChainRecord::VideoComponentChainRecord(const Element* e, const ExportProject& project) : Item(e)
{
    ReadReferenceList(project, Child(e, u"ComponentChain"), u"Components", mComponents);
}

AudioComponentChainRecord::AudioComponentChainRecord(const Element* e, const ExportProject& project) : Item(e)
{
    mChannelType = ChildInt(e, u"ChannelType", 0);
    ReadReferenceList(project, Child(e, u"ComponentChain"), u"Components", mComponents);
}

VideoFilterComponentRecord::VideoFilterComponentRecord(const Element* e, const ExportProject& project) : Item(e)
{
    ReadReferenceList(project, Child(e, u"Component"), u"Params", mParams);
    mMatchName = ChildText(e, u"MatchName");
}

AudioFilterComponentRecord::AudioFilterComponentRecord(const Element* e, const ExportProject& project) : Item(e)
{
    ReadReferenceList(project, Path(e, {u"AudioComponent", u"Component"}), u"Params", mParams);
    mMatchName = ChildText(e, u"FilterMatchName");
}

AudioComponentParamsRecord::AudioComponentParamsRecord(const Element* e, const ExportProject& project) : Item(e)
{
    ReadReferenceList(project, Path(e, {u"AudioComponent", u"Component"}), u"Params", mParams);
}

PanProcessorRecord::PanProcessorRecord(const Element* e, const ExportProject& project) : Item(e)
{
    std::vector<const Element*> params;
    ReadReferenceList(project, Path(e, {u"PanProcessor", u"AudioComponent", u"Component"}), u"Params", params);
    // Only the first listed parameter becomes a record; later ones are ignored.
    if (!params.empty())
        mParam = std::make_unique<ParamRecord>(params.front(), project);
}

} // namespace TessAAFExport
