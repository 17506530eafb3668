// AAF::Mob: a mob of the model, by name and mob id.
#pragma once
#include "Model/AAFTypes.h"
#include "Platform/kvoString.h"

namespace AAF {

class Mob {
public:
    Mob() = default;
    virtual ~Mob() = default;
    Mob(const Mob&) = delete;
    Mob& operator=(const Mob&) = delete;

    const kvocore::UTF16String& GetName() const { return mName; }
    void SetName(const kvocore::UTF16String& name) { mName = name; }
    const MobID& GetMobID() const { return mMobID; }
    void SetMobID(const MobID& id) { mMobID = id; }

private:
    kvocore::UTF16String mName;
    MobID mMobID{};
};

} // namespace AAF
