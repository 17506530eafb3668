#include "Import/Objects/ClipProjectItemObject.h"

#include "Import/Sequence/ImportedSequence.h"
#include "Import/Run/ProjectDocument.h"
#include "Model/TessAAFComposition.h"

namespace TessAAFImport {

ClipProjectItemObject::ClipProjectItemObject(ProjectDocument& importer, const std::vector<TessAAF::Footage*>& sources)
    : ProjectObject(importer), mName(MasterClipName(sources)),
      mMasterClip(std::make_unique<MasterClipObject>(importer, sources))
{
    WriteElement(importer);
}

ClipProjectItemObject::ClipProjectItemObject(ProjectDocument& importer, TessAAF::Composition& composition)
    : ProjectObject(importer), mName(composition.GetName()),
      mMasterClip(std::make_unique<ImportedSequence>(importer, composition))
{
    WriteElement(importer);
}

ClipProjectItemObject::~ClipProjectItemObject() = default;

int32_t ImportMasterClip(ProjectDocument& importer, const std::vector<TessAAF::Footage*>& sources)
{
    if (sources.empty())
        return 1;
    try {
        ClipProjectItemObject item(importer, sources);
        importer.AddItem(item.GetObjectID());
        return 1;
    } catch (...) {
        return 0;
    }
}

void ClipProjectItemObject::WriteElement(ProjectDocument& importer)
{
    XmlUtils::Element* e =
        WriteHeader(importer, u"ClipProjectItem", u"cb4e0ed7-aca1-4171-8525-e3658dec06dd", u"1");
    XmlUtils::AppendObjectRef(e, u"MasterClip", mMasterClip->GetObjectID());
    XmlUtils::Element* item = XmlUtils::AppendVersionedChild(e, u"ProjectItem", u"1");
    XmlUtils::AppendChild(item, u"Name", mName);
    XmlUtils::Element* node = XmlUtils::AppendVersionedChild(item, u"Node", u"1");
    XmlUtils::Element* children = XmlUtils::AppendVersionedChild(node, u"Children", u"1");
    XmlUtils::AppendReference(children, u"Child", mMasterClip->GetObjectID());
    XmlUtils::Element* properties = XmlUtils::AppendVersionedChild(node, u"Properties", u"1");
    XmlUtils::AppendChild(properties, u"Column.PropertyText.Label", u"BE.Prefs.LabelColors.0");
}

} // namespace TessAAFImport
