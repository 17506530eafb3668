/*
 * Parses a project file and returns the problems found as text, an empty list when there are none.
 * CheckProject indexes the root's children by identifier, and the later checks of references, root
 * items, tracks and links look up their targets in that index. Problems are collected and the
 * checks go on; only a project that cannot be parsed ends the run early. The helpers that step
 * down the tree accept null, so a missing level reads as an empty list or text. A summary, when
 * the caller passes one, receives counts gathered along the way.
 */
#include "support/ProjectChecker.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

using namespace xercesc;

namespace ImportTest {
namespace {

std::string S(const XMLCh* s)
{
    std::string out;
    if (!s)
        return out;
    // UTF-16 to UTF-8, enough for messages and comparisons.
    for (size_t i = 0; s[i]; ++i) {
        uint32_t c = s[i];
        // A high surrogate followed by a low one is joined into one code point and the second unit
        // is skipped: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. At the last unit
        // s[i + 1] is the terminating zero, so the look-ahead stays inside the string. A lone
        // surrogate falls through and is written as three bytes.
        if (c >= 0xD800 && c <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        // The lead byte carries the high bits and each following byte six more: U+00E9 becomes C3
        // A9.
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Name(const DOMElement* e) { return S(e->getNodeName()); }
// The DOM returns an empty string for an absent attribute, so absent and empty look the same to
// the callers.
std::string Attr(const DOMElement* e, const char16_t* name) { return S(e->getAttribute(name)); }

std::vector<DOMElement*> Children(const DOMElement* e)
{
    std::vector<DOMElement*> out;
    for (DOMElement* c = e ? e->getFirstElementChild() : nullptr; c; c = c->getNextElementSibling())
        out.push_back(c);
    return out;
}

DOMElement* Child(const DOMElement* e, const std::string& name)
{
    for (DOMElement* c = e ? e->getFirstElementChild() : nullptr; c; c = c->getNextElementSibling())
        if (Name(c) == name)
            return c;
    return nullptr;
}

// Takes the first child of each name in turn and gives null as soon as one step is missing.
// Callers can pass the result straight to Refs, Ref or Text, which accept null.
DOMElement* Path(const DOMElement* e, std::initializer_list<const char*> names)
{
    const DOMElement* cur = e;
    for (const char* n : names) {
        cur = Child(cur, n);
        if (!cur)
            return nullptr;
    }
    return const_cast<DOMElement*>(cur);
}

// Reads only a text node that is the very first child; an element that begins with another element
// or a comment gives an empty string.
std::string Text(const DOMElement* e)
{
    if (!e || !e->getFirstChild() || e->getFirstChild()->getNodeType() != DOMNode::TEXT_NODE)
        return {};
    return S(e->getFirstChild()->getNodeValue());
}

// ObjectRef wins; ObjectURef is read only when the first is absent or empty.
std::string Ref(const DOMElement* e)
{
    if (!e)
        return {};
    std::string r = Attr(e, u"ObjectRef");
    return r.empty() ? Attr(e, u"ObjectURef") : r;
}

// Keeps one entry per child, an empty string for a child without a reference, so that list sizes
// and positions stay true to the document.
std::vector<std::string> Refs(const DOMElement* list)
{
    std::vector<std::string> out;
    for (DOMElement* c : Children(list))
        out.push_back(Ref(c));
    return out;
}

// Accepts digits only, so a sign, a blank or an empty string is refused. Callers test with this
// before std::stoll, which throws on text that is no number.
bool IsNumber(const std::string& s) { return !s.empty() && std::all_of(s.begin(), s.end(), ::isdigit); }

std::string Key(const DOMElement* e)
{
    std::string id = Attr(e, u"ObjectID");
    if (id.empty())
        id = Attr(e, u"ObjectUID");
    return id;
}

// The parser owns the document, so doc and the elements taken from it are valid only while parser
// lives.
struct Parsed {
    std::unique_ptr<XercesDOMParser> parser;
    DOMDocument* doc = nullptr;
};

bool Parse(const std::filesystem::path& path, Parsed& out, std::string& error)
{
    out.parser = std::make_unique<XercesDOMParser>();
    HandlerBase handler;
    // HandlerBase throws on a fatal error, which brings it to the catch blocks below. The handler
    // lives in this stack frame while the parser outlives it in out, so it must be detached on
    // each way out.
    out.parser->setErrorHandler(&handler);
    out.parser->setDoNamespaces(false);
    try {
        out.parser->parse(path.string().c_str());
    } catch (const SAXParseException& e) {
        error = "line " + std::to_string(e.getLineNumber()) + ": " + S(e.getMessage());
        out.parser->setErrorHandler(nullptr);
        return false;
    } catch (...) {
        error = "cannot be parsed";
        out.parser->setErrorHandler(nullptr);
        return false;
    }
    out.parser->setErrorHandler(nullptr);
    out.doc = out.parser->getDocument();
    if (!out.doc || !out.doc->getDocumentElement()) {
        error = "no document element";
        return false;
    }
    return true;
}

// Template structure: names, attributes and child order of the template element must reappear in
// the project element; extra children are allowed only where the import appends them.
void CompareTemplate(const DOMElement* t, const DOMElement* p, const std::string& where,
                     std::vector<std::string>& problems)
{
    if (Name(t) != Name(p)) {
        problems.push_back(where + ": template element " + Name(t) + " became " + Name(p));
        // Once the names differ, comparing attributes and children would only add follow-on
        // messages.
        return;
    }
    // Walks the template's attributes only, so an attribute added by the project is not reported.
    // Element text is not compared at all, which leaves room for values that an import changes,
    // such as NextSequenceID.
    DOMNamedNodeMap* attrs = t->getAttributes();
    for (XMLSize_t i = 0; i < attrs->getLength(); ++i) {
        const DOMNode* a = attrs->item(i);
        if (S(p->getAttribute(a->getNodeName())) != S(a->getNodeValue()))
            problems.push_back(where + "/" + Name(t) + ": attribute " + S(a->getNodeName()) + " changed");
    }
    const auto tc = Children(t);
    const auto pc = Children(p);
    const std::string name = Name(t);
    const bool listGrows = name == "Items" || name == "Children";
    // Must come before the loop below, which indexes pc by the template's child positions.
    if (pc.size() < tc.size()) {
        problems.push_back(where + "/" + name + ": template children missing");
        return;
    }
    for (size_t i = 0; i < tc.size(); ++i)
        CompareTemplate(tc[i], pc[i], where + "/" + name, problems);
    // Children are paired by position, so additions must follow the template's own. With three
    // template children, indexes 0 to 2 are compared and index 3 onwards must be an allowed
    // addition.
    for (size_t i = tc.size(); i < pc.size(); ++i) {
        const std::string extra = Name(pc[i]);
        const bool allowed = listGrows || (name == "VideoCompileSettings" && extra == "VideoFieldType") ||
                             (name == "ProjectSettings" && extra == "EditingModeID");
        if (!allowed)
            problems.push_back(where + "/" + name + ": unexpected child " + extra);
    }
}

} // namespace

std::vector<std::string> CheckProject(const std::filesystem::path& projectPath, const ProjectCheckOptions& options,
                                      ProjectSummary* summary)
{
    std::vector<std::string> problems;
    XMLPlatformUtils::Initialize();
    // Declared before any Parsed object, so it is destroyed after them: the parsers must be gone
    // before Terminate shuts Xerces down. It also covers the early return.
    struct Terminate {
        ~Terminate() { XMLPlatformUtils::Terminate(); }
    } terminate;

    {
        std::ifstream in(projectPath, std::ios::binary);
        std::string head(64, '\0');
        in.read(head.data(), head.size());
        // A file shorter than 64 bytes leaves padding zeros that this cuts off. The declaration
        // must start at the very first byte, so a byte order mark or a leading blank is reported.
        head.resize(in.gcount());
        if (head.rfind("<?xml", 0) != 0 || head.find("UTF-8") == std::string::npos)
            problems.push_back("no UTF-8 XML declaration");
    }

    Parsed project;
    std::string error;
    if (!Parse(projectPath, project, error)) {
        problems.push_back("project not well-formed: " + error);
        return problems;
    }
    DOMElement* root = project.doc->getDocumentElement();
    const auto top = Children(root);

    // Identifiers.
    std::map<std::string, DOMElement*> ids;
    std::vector<long long> numeric;
    for (DOMElement* e : top) {
        const std::string key = Key(e);
        if (key.empty())
            continue;
        // ObjectID and ObjectUID values share one map, so a clash between the two kinds counts as
        // well. The first element keeps the key, and later look-ups lead to it.
        if (!ids.emplace(key, e).second)
            problems.push_back("duplicate ObjectID " + key);
        if (IsNumber(Attr(e, u"ObjectID")))
            numeric.push_back(std::stoll(Attr(e, u"ObjectID")));
    }
    std::sort(numeric.begin(), numeric.end());
    if (options.requireDenseIds) {
        long long expect = 41;
        for (long long id : numeric) {
            if (id <= 40)
                continue;
            if (id != expect) {
                problems.push_back("ObjectID " + std::to_string(expect) + " missing (next is " + std::to_string(id) + ")");
                // Moves on to the id that was found so that one gap is reported once: with 41, 42,
                // 45 the message names 43 as missing, and 46 is expected next.
                expect = id;
            }
            ++expect;
        }
    }

    // References and Index numbering, over the whole document.
    std::vector<DOMElement*> stack{root};
    // The counters keep each kind of problem to 20 messages. They stand last in their conditions,
    // so only a real failure raises them.
    int badRefs = 0, badIndexes = 0;
    while (!stack.empty()) {
        DOMElement* e = stack.back();
        stack.pop_back();
        for (const char16_t* a : {u"ObjectRef", u"ObjectURef"}) {
            if (!e->hasAttribute(a))
                continue;
            const std::string ref = Attr(e, a);
            // References resolve only to direct children of the root, since ids holds nothing
            // deeper.
            if (ids.find(ref) == ids.end() && badRefs++ < 20)
                problems.push_back("reference '" + ref + "' of " + Name(e) + " in " +
                                   Name(static_cast<DOMElement*>(e->getParentNode())) + " does not resolve");
        }
        // Index must equal the number of element siblings before this one, so a third child needs
        // "2". It is compared as text, and "02" would be reported.
        if (e->hasAttribute(u"Index")) {
            int before = 0;
            for (DOMElement* s = e->getPreviousElementSibling(); s; s = s->getPreviousElementSibling())
                ++before;
            if (Attr(e, u"Index") != std::to_string(before) && badIndexes++ < 20)
                problems.push_back(Name(e) + " has Index " + Attr(e, u"Index") + " after " + std::to_string(before) +
                                   " siblings");
        }
        for (DOMElement* c : Children(e))
            stack.push_back(c);
    }

    // The template's objects, unchanged in order at the start.
    if (!options.templatePath.empty()) {
        Parsed tmpl;
        if (!Parse(options.templatePath, tmpl, error)) {
            problems.push_back("template not readable: " + error);
        } else {
            const auto tTop = Children(tmpl.doc->getDocumentElement());
            if (Name(tmpl.doc->getDocumentElement()) != Name(root))
                problems.push_back("document element changed");
            if (top.size() < tTop.size())
                problems.push_back("template objects missing");
            // Stops at the shorter list, so a project with missing objects is still compared as
            // far as it goes.
            for (size_t i = 0; i < tTop.size() && i < top.size(); ++i)
                CompareTemplate(tTop[i], top[i], "", problems);
            for (size_t i = tTop.size(); i < top.size(); ++i) {
                const std::string id = Attr(top[i], u"ObjectID");
                if (!IsNumber(id) || std::stoll(id) <= 40) {
                    problems.push_back("imported object " + Name(top[i]) + " without an ObjectID above 40");
                    // One message is enough, as the same mistake would usually repeat for each
                    // object that follows.
                    break;
                }
            }
        }
    }

    // Root project item: every item listed in both lists, each a ClipProjectItem.
    DOMElement* rootItem = Child(root, "RootProjectItem");
    const auto items = Refs(Path(rootItem, {"ProjectItemContainer", "Items"}));
    const auto itemChildren = Refs(Path(rootItem, {"ProjectItem", "Node", "Children"}));
    // The order counts as well as the content.
    if (items != itemChildren)
        problems.push_back("root project item lists Items and Children differently");
    for (const auto& id : items) {
        auto it = ids.find(id);
        // An id that does not resolve is skipped here because the walk over all references has
        // already reported it.
        if (it != ids.end() && Name(it->second) != "ClipProjectItem")
            problems.push_back("project item " + id + " is a " + Name(it->second));
    }

    // Sequences and the template's counter.
    int sequences = 0, projects = 0;
    std::string nextSequenceID;
    std::set<std::string> sequenceNumbers;
    std::map<std::string, DOMElement*> tracksByItem; // clip track item id -> its track
    std::map<std::string, int> listedItems, listedTransitions;
    for (DOMElement* e : top) {
        const std::string n = Name(e);
        // The counter is taken from the second top-level Project element. The increment runs only
        // for elements of that name, and without a second one the text stays empty and fails the
        // check below.
        if (n == "Project" && ++projects == 2)
            nextSequenceID = Text(Child(e, "NextSequenceID"));
        if (n == "Sequence") {
            ++sequences;
            if (!sequenceNumbers.insert(Text(Child(e, "ID"))).second)
                problems.push_back("sequence ID " + Text(Child(e, "ID")) + " repeated");
        }
        if (n == "VideoClipTrack" || n == "AudioClipTrack") {
            for (const auto& id : Refs(Path(e, {"ClipTrack", "ClipItems", "TrackItems"}))) {
                // Counts the listings over all tracks, so that an item in two tracks, or twice in
                // one, shows up as 2.
                ++listedItems[id];
                tracksByItem[id] = e;
            }
            for (const auto& id : Refs(Path(e, {"ClipTrack", "TransitionItems", "TrackItems"})))
                ++listedTransitions[id];
        }
    }
    // The counter must name the next free number: three sequences need "4".
    if (nextSequenceID != std::to_string(sequences + 1))
        problems.push_back("NextSequenceID is '" + nextSequenceID + "' with " + std::to_string(sequences) + " sequences");

    // Track items: each listed once in its track, each with its TrackItem level.
    int clipItems = 0, transitionItems = 0, badItems = 0;
    std::set<std::string> clipItemIDs;
    for (DOMElement* e : top) {
        const std::string n = Name(e);
        if (n == "VideoClipTrackItem" || n == "AudioClipTrackItem") {
            ++clipItems;
            const std::string id = Key(e);
            clipItemIDs.insert(id);
            // An item that no track lists reads as 0 here, because operator[] creates the entry.
            // That does not disturb the reverse check below, since the item's id is already in
            // clipItemIDs. The track item checks share one limit of 20 messages.
            if (listedItems[id] != 1 && badItems++ < 20)
                problems.push_back(n + " " + id + " listed " + std::to_string(listedItems[id]) + " times");
            if (!Path(e, {"ClipTrackItem", "TrackItem"}) && badItems++ < 20)
                problems.push_back(n + " " + id + " has no TrackItem level");
        }
        if (n == "VideoTransitionTrackItem") {
            ++transitionItems;
            if (listedTransitions[Key(e)] != 1 && badItems++ < 20)
                problems.push_back("transition " + Key(e) + " listed " + std::to_string(listedTransitions[Key(e)]) + " times");
        }
    }
    // The reverse direction: a listed id must belong to a clip track item. It needs the loop above
    // to have seen the whole document, as a track may stand before its items.
    for (const auto& [id, count] : listedItems)
        if (!clipItemIDs.count(id) && badItems++ < 20)
            problems.push_back("track lists '" + id + "', which is no clip track item");

    // Links: each in one sequence's Links, each pointing at track items of that sequence.
    std::map<std::string, std::string> linkOwner; // link id -> sequence id
    std::map<std::string, std::set<std::string>> sequenceItems;
    for (DOMElement* e : top) {
        if (Name(e) != "Sequence")
            continue;
        const std::string seq = Key(e);
        SequenceSummary counts;
        for (DOMElement* group : Children(Child(e, "TrackGroups"))) {
            auto g = ids.find(Ref(Child(group, "Second")));
            // Elements without an identifier are never put in ids, so an empty reference finds
            // nothing and the group is passed over.
            if (g == ids.end())
                continue;
            const bool video = Name(g->second) == "VideoTrackGroup";
            for (const auto& trackID : Refs(Path(g->second, {"TrackGroup", "Tracks"}))) {
                auto t = ids.find(trackID);
                if (t == ids.end())
                    continue;
                const int items = int(Refs(Path(t->second, {"ClipTrack", "ClipItems", "TrackItems"})).size());
                (video ? counts.videoItems : counts.audioItems) += items;
                counts.transitions += int(Refs(Path(t->second, {"ClipTrack", "TransitionItems", "TrackItems"})).size());
            }
        }
        auto markers = ids.find(Ref(Path(e, {"MarkerOwner", "Markers"})));
        if (markers != ids.end())
            counts.markers = int(Children(Child(markers->second, "Markers")).size());
        // Keyed by name, so of several sequences with the same name the last one's counts remain.
        if (summary)
            summary->sequencesByName[Text(Child(e, "Name"))] = counts;
        for (const auto& id : Refs(Path(e, {"PersistentGroupContainer", "LinkContainer", "Links"}))) {
            // The insertion fails when the link is already listed, by this sequence or another;
            // the first owner is kept and used for the membership check.
            if (!linkOwner.emplace(id, seq).second)
                problems.push_back("link " + id + " listed twice");
        }
        for (DOMElement* group : Children(Child(e, "TrackGroups"))) {
            auto g = ids.find(Ref(Child(group, "Second")));
            if (g == ids.end())
                continue;
            for (const auto& trackID : Refs(Path(g->second, {"TrackGroup", "Tracks"}))) {
                auto t = ids.find(trackID);
                if (t == ids.end())
                    continue;
                // Gathers the ids of the sequence's clip items over all its groups and tracks, the
                // set its links are tested against.
                for (const auto& item : Refs(Path(t->second, {"ClipTrack", "ClipItems", "TrackItems"})))
                    sequenceItems[seq].insert(item);
            }
        }
    }
    int links = 0;
    // A separate pass, because a Link may stand before its Sequence in the file and both maps must
    // be complete first.
    for (DOMElement* e : top) {
        if (Name(e) != "Link")
            continue;
        ++links;
        const std::string id = Key(e);
        auto owner = linkOwner.find(id);
        if (owner == linkOwner.end()) {
            problems.push_back("link " + id + " belongs to no sequence");
            // Without an owner there is no set of items to test the members against.
            continue;
        }
        const auto members = Refs(Path(e, {"TrackItemGroup", "TrackItems"}));
        if (members.size() < 2)
            problems.push_back("link " + id + " has fewer than two track items");
        for (const auto& m : members)
            if (!sequenceItems[owner->second].count(m))
                problems.push_back("link " + id + " points at '" + m + "', not a track item of its sequence");
    }

    // Reached only when the project was parsed; after a failed parse the caller's summary is left
    // untouched. The totals are assigned, not added to what the summary held before.
    if (summary) {
        summary->sequences = sequences;
        summary->clipTrackItems = clipItems;
        summary->transitionItems = transitionItems;
        summary->links = links;
        summary->masterClips = 0;
        summary->media = 0;
        for (DOMElement* e : top) {
            if (Name(e) == "MasterClip")
                ++summary->masterClips;
            if (Name(e) == "Media")
                ++summary->media;
        }
    }
    return problems;
}

} // namespace ImportTest
