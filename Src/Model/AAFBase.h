// AAF::AAFBase: the part shared by the reader and the writer: the open file, its
// header and dictionary, the file's path and the project format.
#pragma once
#include <cstdint>
#include "AAFStore/AAFPtr.h"
#include "Model/AAFTypes.h"
#include "Platform/kvoString.h"

namespace aafstore {
class IAAFFile;
class IAAFHeader;
class IAAFDictionary;
}

namespace AAF {

class AAFBase {
public:
    explicit AAFBase(kvocore::UTF16String path);
    AAFBase(const AAFBase&) = delete;
    AAFBase& operator=(const AAFBase&) = delete;

    const kvocore::UTF16String& GetPath() const { return mPath; }

    double GetFrameRate() const { return mFrameRate; }
    Rational GetFrameRateRational() const { return mFrameRateRational; }
    double GetAudioSampleRate() const { return mAudioSampleRate; }
    uint32_t GetFrameWidth() const { return mFrameWidth; }
    uint32_t GetFrameHeight() const { return mFrameHeight; }
    Ratio GetPixelAspectRatio() const { return mPixelAspectRatio; }

    bool IsFrameRateSet() const { return mFrameRateSet; }
    bool IsAudioSampleRateSet() const { return mAudioSampleRateSet; }
    bool IsFrameSizeSet() const { return mFrameSizeSet; }

    // Stores the rate, its rational (FrameRateToRational) and the set flag. A rate
    // that FrameRateToRational rejects (0 or less) changes nothing: false.
    bool SetFrameRate(double frameRate);
    // Stores the rational and numerator / denominator; a zero denominator changes
    // nothing: false.
    bool SetAudioSampleRate(Rational rate);
    void SetFrameSize(uint32_t width, uint32_t height, Ratio pixelAspect);

    void SetVideoCompression(const AUID& id) { mVideoCompression = id; }
    void GetVideoCompression(AUID& id) const { id = mVideoCompression; }
    AUID GetVideoCompression() const { return mVideoCompression; }

    // Registers the AAF layer's shared plug-ins through the loader; 0 or the
    // failing 32-bit result (returned, not thrown).
    int32_t RegisterSDKPlugins();

    aafstore::IAAFFile* GetFile() const { return mFile.get(); }
    aafstore::IAAFHeader* GetHeader() const { return mHeader.get(); }
    aafstore::IAAFDictionary* GetDictionary() const { return mDictionary.get(); }

protected:
    ~AAFBase();

    // One reference each while open; the reader and the writer open and close the file.
    aafstore::Ptr<aafstore::IAAFFile> mFile;
    aafstore::Ptr<aafstore::IAAFHeader> mHeader;
    aafstore::Ptr<aafstore::IAAFDictionary> mDictionary;

    kvocore::UTF16String mPath;
    double mFrameRate = 29.97002997002997;
    double mAudioSampleRate = 48000.0;
    Rational mFrameRateRational{30000, 1001};
    Rational mAudioSampleRateRational{48000, 1};
    Ratio mPixelAspectRatio = kPixelAspectDVNTSC;
    uint32_t mFrameWidth = 720;
    uint32_t mFrameHeight = 480;
    bool mFrameRateSet = false;
    bool mAudioSampleRateSet = false;
    bool mFrameSizeSet = false;
    AUID mVideoCompression{};
};

} // namespace AAF
