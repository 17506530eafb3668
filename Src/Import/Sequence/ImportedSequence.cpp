/*
 * Builds the sequence first, then a video and an audio clip that refer to it, and files their IDs
 * in a record under the composition's mob ID. A layer that nests this composition gets its master
 * clip ID and name from that record.
 */
#include "Import/Sequence/ImportedSequence.h"

#include "Import/Sequence/AudioClip.h"
#include "Import/Sequence/SequenceObject.h"
#include "Import/Run/ProjectDocument.h"
#include "Import/Sequence/VideoClip.h"
#include "Model/TessAAFComposition.h"

namespace TessAAFImport {

ImportedSequence::ImportedSequence(ProjectDocument& importer, TessAAF::Composition& composition)
    : MasterClipObject(importer, composition.GetName())
{
    SequenceInfo record;
    mSequence = std::make_unique<SequenceObject>(importer, composition, record);
    mVideoClip = std::make_unique<VideoClip>(importer, composition, *mSequence);
    mAudioClips.push_back(std::make_shared<AudioClip>(importer, composition, *mSequence));
    mLoggingInfo = std::make_unique<ClipLoggingInfoObject>(importer, composition);

    record.masterClipID = GetObjectID();
    record.name = mName;
    record.endTicks = composition.GetEndTicks();
    record.videoSequenceSourceID = mVideoClip->GetSequenceSourceID();
    record.audioSequenceSourceID = mAudioClips.back()->GetSequenceSourceID();
    // A later composition with the same mob ID replaces this record.
    importer.GetSequenceMap()[composition.GetMobID()] = record;

    // Runs last, once the clips and logging info exist.
    WriteElement(importer);
}

ImportedSequence::~ImportedSequence() = default;

} // namespace TessAAFImport
