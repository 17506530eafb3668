// The two choices of the export settings dialog.
#pragma once

class ExportSettings {
public:
    bool GetEmbedAudio() const { return mEmbedAudio; }
    void SetEmbedAudio(bool embed) { mEmbedAudio = embed; }
    bool GetLegacyFormat() const { return mLegacyFormat; }
    void SetLegacyFormat(bool legacy) { mLegacyFormat = legacy; }

private:
    bool mEmbedAudio = false;
    bool mLegacyFormat = false;
};
