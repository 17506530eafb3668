// The host's batch-operation interface, used by its progress dialog.
#pragma once
#include "Platform/KSLString.h"
#include "Platform/KSLUnknown.h"

namespace KSL {

// {C3733A5A-C7AB-40F8-BEB1-BCECD87F9162}
inline constexpr InterfaceID IID_IBatchOperation{
    0xC3733A5A, 0xC7AB, 0x40F8, {0xBE, 0xB1, 0xBC, 0xEC, 0xD8, 0x7F, 0x91, 0x62}};

// Progress (UpdateOperationProgressMessage) and the end (OperationCompleteMessage) arrive on the
// operation's station.
class IBatchOperation : public KSLUnknown {
public:
    virtual ImmutableString GetStationID() = 0;
    virtual kvocore::UTF16String GetTitle() = 0;
    // Queues the work; true when it was queued.
    virtual bool Start() = 0;
    // Asks the work to stop and returns when it has ended.
    virtual int32_t Cancel() = 0;
};

} // namespace KSL
