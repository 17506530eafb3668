// The project settings written from the AAF file's format.
#include <gtest/gtest.h>

#include "Import/Run/ProjectSettings.h"
#include "Model/AAFTypes.h"
#include "support/ImportTestSupport.h"

using namespace TessAAFImport;

namespace {

using ImportTest::ModulePath;
using ImportTest::Value;

// Searches by name alone, so once a second VideoSettings stands under the root the test reaches
// that one through its own pointer instead.
XmlUtils::Element* RootChild(ProjectDocument& doc, const char16_t* name) { return XmlUtils::FindChild(doc.GetRootElement(), name); }

} // namespace

TEST(ProjectSettings, FormatReachesEverySettingsElement)
{
    // The expected values are text because they are compared with the element text as it is
    // written, so a change of number format fails as well as a wrong number.
    struct Case {
        const char* name;
        double frameRate, audioRate;
        uint32_t width, height;
        // Written as given and not reduced: 1440 by 1080 is expected as 1440,1080 and not as 4,3.
        Ratio par;
        // The tick texts are the length of one frame or one sample at 254016000000 ticks a second:
        // 25 gives 10160640000, 30000/1001 gives 8475667200 and 48000 gives 5292000. The mode does
        // not simply follow the rate: 50 shares the PAL row's, while 100 and 119.88 share that of
        // the defaults.
        const char16_t *videoTicks, *audioTicks, *size, *ratio, *fieldType, *mode;
    } cases[] = {
        {"defaults", 30000.0 / 1001.0, 48000.0, 720, 480, Ratio(10, 11), u"8475667200", u"5292000", u"0,0,720,480",
         u"10,11", u"2", u"0f3c7317-cf5d-44e8-8b19-1bc6d7b05ce6"},
        {"PAL", 25.0, 48000.0, 720, 576, Ratio(59, 54), u"10160640000", u"5292000", u"0,0,720,576", u"59,54", u"2",
         u"e2e6d6b0-7e3d-4455-bf93-0d9c3c791e4e"},
        {"audio-rate frame rate counts as NTSC video", 48000.0, 44100.0, 720, 480, Ratio(10, 11), u"8475667200",
         u"5760000", u"0,0,720,480", u"10,11", u"2", u"0f3c7317-cf5d-44e8-8b19-1bc6d7b05ce6"},
        // High frame rates are frame rates: their frames, exactly.
        {"119.88", 120000.0 / 1001.0, 48000.0, 1920, 1080, Ratio(1, 1), u"2118916800", u"5292000",
         u"0,0,1920,1080", u"1,1", u"2", u"0f3c7317-cf5d-44e8-8b19-1bc6d7b05ce6"},
        {"100", 100.0, 48000.0, 1920, 1080, Ratio(1, 1), u"2540160000", u"5292000",
         u"0,0,1920,1080", u"1,1", u"2", u"0f3c7317-cf5d-44e8-8b19-1bc6d7b05ce6"},
        {"HDV at 25", 25.0, 48000.0, 1440, 1080, Ratio(1440, 1080), u"10160640000", u"5292000", u"0,0,1440,1080",
         u"1440,1080", u"1", u"a3d8b249-05d3-43b8-8443-b74608fd0638"},
        {"50 is not NTSC", 50.0, 48000.0, 1920, 1080, Ratio(1, 1), u"5080320000", u"5292000", u"0,0,1920,1080", u"1,1",
         u"2", u"e2e6d6b0-7e3d-4455-bf93-0d9c3c791e4e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each row, so settings written for one format cannot satisfy the
        // checks of the next.
        ProjectDocument doc(ModulePath());
        // A sequence's settings objects are rewritten too; a reference without values is not.
        XmlUtils::Element* extra = XmlUtils::AppendChild(doc.GetRootElement(), u"VideoSettings");
        // No row expects a rate of 1 or a size of 0,0,1,1, so an element that the update passes
        // over shows up.
        XmlUtils::AppendChild(extra, u"FrameRate", u"1");
        XmlUtils::AppendChild(extra, u"FrameSize", u"0,0,1,1");
        XmlUtils::AppendChild(extra, u"PixelAspectRatio", u"1,1");
        XmlUtils::Element* holder = XmlUtils::AppendChild(doc.GetRootElement(), u"Holder");
        // It has the same name as a settings object but only points to one, so the update must
        // tell the two apart by the missing values.
        XmlUtils::Element* reference = XmlUtils::AppendObjectRef(holder, u"AudioSettings", u"5");
        // One made before it is placed, deep below an object, is found as well.
        XmlUtils::Element* deep = doc.GetDocument()->createElement(u"AudioSettings");
        // Filled while it still has no parent, then hung under two plain levels, so only a search
        // of the whole tree can reach it.
        XmlUtils::AppendChild(deep, u"FrameRate", u"1");
        XmlUtils::AppendChild(XmlUtils::AppendChild(holder, u"Inner"), u"Level")->appendChild(deep);

        ASSERT_TRUE(UpdateProjectSettings(doc, c.frameRate, c.audioRate, c.width, c.height, c.par));

        XmlUtils::Element* video = RootChild(doc, u"VideoSettings");
        for (XmlUtils::Element* v : {video, extra}) {
            EXPECT_EQ(Value(v, u"FrameRate"), c.videoTicks);
            EXPECT_EQ(Value(v, u"FrameSize"), c.size);
            EXPECT_EQ(Value(v, u"PixelAspectRatio"), c.ratio);
        }
        EXPECT_EQ(Value(RootChild(doc, u"AudioSettings"), u"FrameRate"), c.audioTicks);
        EXPECT_EQ(Value(deep, u"FrameRate"), c.audioTicks);
        // Still childless, so the update added no FrameRate to the bare reference.
        EXPECT_EQ(reference->getFirstElementChild(), nullptr);
        EXPECT_EQ(Value(RootChild(doc, u"VideoCompileSettings"), u"VideoFieldType"), c.fieldType);
        EXPECT_EQ(Value(RootChild(doc, u"ProjectSettings"), u"EditingModeID"), c.mode);
        // Values are replaced in place, not appended.
        EXPECT_EQ(XmlUtils::CountChildElements(video), 3u);
    }
}
