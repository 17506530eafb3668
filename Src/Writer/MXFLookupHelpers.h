// The structure walks behind the MXF look-ups, on read header metadata (also used by
// mxfinfo). Each answers none when the structure it follows is absent.
#pragma once
#include <optional>
#include <vector>
#include "MXF/MXFHeaderMetadata.h"

namespace MXFInspection {

const MXF::MetadataSet* ContentStorage(const MXF::HeaderMetadata& m);
// The packages of the content storage, in file order.
std::vector<const MXF::MetadataSet*> Packages(const MXF::HeaderMetadata& m);
// The preface's primary package when it is a material package, else the first material
// package of the content storage.
const MXF::MetadataSet* FindMaterialPackage(const MXF::HeaderMetadata& m);
// The source package linked by the content storage's first essence container data.
const MXF::MetadataSet* FindFilePackage(const MXF::HeaderMetadata& m);
const MXF::MetadataSet* DescriptorOf(const MXF::HeaderMetadata& m, const MXF::MetadataSet* package);
// The first picture descriptor of the source packages (in a multiple descriptor, its
// first picture sub-descriptor).
const MXF::MetadataSet* FindPictureDescriptor(const MXF::HeaderMetadata& m);
// The file package's descriptor when it is a sound descriptor.
const MXF::MetadataSet* FindSoundDescriptor(const MXF::HeaderMetadata& m);
// The sound descriptor of sound track n (from 1) of the file package.
const MXF::MetadataSet* FindSoundDescriptor(const MXF::HeaderMetadata& m, uint32_t track);
// Sound timeline track `index` (from 0) of the package: sound data definition, or an edit
// rate of at least 12000/1.
const MXF::MetadataSet* FindTimelineTrack(const MXF::HeaderMetadata& m, const MXF::MetadataSet* package,
                                          uint32_t index);
const MXF::MetadataSet* SequenceOf(const MXF::HeaderMetadata& m, const MXF::MetadataSet* track);
// The package named by the first component of the track's sequence when it is a source clip.
std::optional<MXF::UMID> GetFirstSourceClipPackageUID(const MXF::HeaderMetadata& m, const MXF::MetadataSet* track);

} // namespace MXFInspection
