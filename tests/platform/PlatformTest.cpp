// The platform stand-ins that the module leans on: paths, files, streams, messaging, media types.
#include "Platform/KSLFile.h"
#include "Platform/KSLMessaging.h"
#include "Platform/KSLPathUtils.h"
#include "Platform/MediaUtils.h"
#include "Platform/WinCompat.h"
#include "Platform/kvoGuid.h"
#include "Platform/kvoMediaTypes.h"
#include "Platform/kvoStringStream.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

namespace P = KSL::PathUtils;

// A scratch directory that lives as long as the object. Declare it before the files opened in it,
// so that they are closed before it is removed, and don't copy it: the destructor of the copy
// would remove the same directory.
struct Dir {
    Dir()
    {
        // mkdtemp replaces the six X in place and returns the same pointer, so this must be a
        // writable array and path must copy the text before the array goes.
        char t[] = "/tmp/tess-plat-XXXXXX";
        path = ::mkdtemp(t);
    }
    ~Dir() { (void)std::system(("rm -rf '" + path + "'").c_str()); }
    // With no name this is the directory itself, without a trailing slash.
    std::u16string U(const std::string& name = "") const
    {
        return kvocore::utility::UTF8ToUTF16(name.empty() ? path : path + "/" + name);
    }
    std::string path;
};

TEST(PathUtils, Parts)
{
    struct Case {
        const char16_t* path;
        // The name ends at the last dot of the last path part: t.tar.gz gives t.tar and .gz. A dot
        // in a directory name doesn't count, and neither does a leading dot, so .hidden has no
        // extension.
        const char16_t* file;
        const char16_t* full;
        const char16_t* ext;
        const char16_t* dir;
    };
    const Case cases[] = {
        {u"/a/b/Clip One.aaf", u"Clip One", u"Clip One.aaf", u".aaf", u"/a/b/"},
        {u"name", u"name", u"name", u"", u""},
        {u"/a.b/noext", u"noext", u"noext", u"", u"/a.b/"},
        {u"/x/.hidden", u".hidden", u".hidden", u"", u"/x/"},
        {u"/x/t.tar.gz", u"t.tar", u"t.tar.gz", u".gz", u"/x/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(P::GetFilePart(c.path), c.file);
        EXPECT_EQ(P::GetFullFilePart(c.path), c.full);
        EXPECT_EQ(P::GetExtensionPart(c.path), c.ext);
        EXPECT_EQ(P::GetDirectoryPart(c.path), c.dir);
    }
    EXPECT_EQ(P::AddTrailingSlash(u"/tmp"), u"/tmp/");
    // Several slashes at the end become one. The empty path below stays empty, since a slash would
    // turn it into the root.
    EXPECT_EQ(P::AddTrailingSlash(u"/tmp//"), u"/tmp/");
    EXPECT_EQ(P::AddTrailingSlash(u""), u"");
}

TEST(PathUtils, UniqueNamesAndReadOnly)
{
    Dir d;
    // A free name comes back unchanged. Once the file exists, the number goes before the
    // extension: a.xml becomes a_1.xml.
    EXPECT_EQ(P::MakeUniqueFilename(d.U("a.xml")), d.U("a.xml"));
    std::unique_ptr<KSL::File> f;
    ASSERT_EQ(KSL::File::Create(d.U("a.xml"), 2, 2, 2, 2, 0, f), 0);
    f.reset();
    EXPECT_EQ(P::MakeUniqueFilename(d.U("a.xml")), d.U("a_1.xml"));
    EXPECT_FALSE(P::IsReadOnly(d.U()));
    // A path that does not exist counts as not read-only, so this answer says nothing about
    // existence.
    EXPECT_FALSE(P::IsReadOnly(d.U("missing")));
}

TEST(File, ReadWriteCopyAndFaults)
{
    Dir d;
    std::unique_ptr<KSL::File> f;
    ASSERT_EQ(KSL::File::Create(d.U("f"), KSL::File::kAccess_Write, 2, KSL::File::kCreateAlways, 2, 0, f), 0);
    uint32_t n = 0;
    ASSERT_EQ(f->Write("hello", 5, n), 0);
    EXPECT_EQ(n, 5u);
    // The file is let go before the copy, so that the copy finds the five bytes written.
    f.reset();
    EXPECT_EQ(KSL::File::Copy(d.U("f"), d.U("g")), 0);
    ASSERT_EQ(KSL::File::Create(d.U("g"), KSL::File::kAccess_Read, 1, KSL::File::kOpenExisting, 2, 0, f), 0);
    char buf[16];
    // Asks for 16 bytes and gets 5. A short read succeeds here, so the caller has to go by n and
    // not by the size asked for.
    ASSERT_EQ(f->Read(buf, sizeof buf, n), 0);
    EXPECT_EQ(std::string(buf, n), "hello");
    // At the end of the file the read still returns 0 for success; n == 0 is the only sign.
    ASSERT_EQ(f->Read(buf, sizeof buf, n), 0);
    EXPECT_EQ(n, 0u);
    f.reset();
    // Failures are negative codes, and the output pointer is null afterwards.
    EXPECT_LT(KSL::File::Create(d.U("missing"), 1, 1, KSL::File::kOpenExisting, 2, 0, f), 0);
    EXPECT_EQ(f, nullptr);

    // Makes the copy to this path fail on purpose. The fault stays until Clear, so it has to be
    // cleared before the next file operation.
    KSL::FileFaults::Inject(KSL::FileFaults::kCopy, u"/h");
    EXPECT_LT(KSL::File::Copy(d.U("f"), d.U("h")), 0);
    KSL::FileFaults::Clear();
    EXPECT_FALSE(P::ExistsOnDisk(d.U("h")));
    // The target already exists: the move replaces it and the source is gone.
    EXPECT_EQ(KSL::File::Move(d.U("g"), d.U("f")), 0);
    EXPECT_FALSE(P::ExistsOnDisk(d.U("g")));

    std::vector<std::u16string> files;
    // Creates both levels in one call.
    KSL::Directory::ConstructDirectory(d.U("sub/deeper"));
    ASSERT_EQ(KSL::File::Create(d.U("sub/deeper/x"), 2, 2, 2, 2, 0, f), 0);
    f.reset();
    EXPECT_EQ(KSL::Directory::GetContainedFilePaths(d.U(), true, 0, files), 0);
    // The recursive listing returns files only; the directories sub and deeper are not in it.
    EXPECT_EQ(files, (std::vector<std::u16string>{d.U("f"), d.U("sub/deeper/x")}));
    files.clear();
    KSL::Directory::GetContainedFilePaths(d.U(), false, 0, files);
    EXPECT_EQ(files, std::vector<std::u16string>{d.U("f")});
}

TEST(MediaUtils, PositionalAndPlainReads)
{
    Dir d;
    std::unique_ptr<KSL::File> f;
    uint32_t n;
    ASSERT_EQ(KSL::File::Create(d.U("m"), 2, 2, 2, 2, 0, f), 0);
    ASSERT_EQ(f->Write("0123456789", 10, n), 0);
    f.reset();
    auto h = MediaUtils::OpenForRead(d.U("m"));
    ASSERT_NE(h, MediaUtils::kInvalidFile);
    char buf[8];
    // The arguments are the count, then the offset: 3 bytes from offset 4 are "456".
    EXPECT_EQ(MediaUtils::VqPRead(h, buf, 3, 4, &n), 0);
    EXPECT_EQ(std::string(buf, 3), "456");
    // From offset 8 of a 10-byte file only 2 of the 4 bytes exist. The plain read further down
    // takes such a short result as success.
    EXPECT_LT(MediaUtils::VqPRead(h, buf, 4, 8, &n), 0) << "a short positional read fails";
    int64_t pos = 0;
    // Origin 2 counts from the end: 10 - 2 = 8.
    EXPECT_EQ(MediaUtils::SetFilePointer64(h, -2, 2, &pos), 0);
    EXPECT_EQ(pos, 8);
    EXPECT_EQ(MediaUtils::VqRead(h, buf, 8, &n), 0);
    EXPECT_EQ(std::string(buf, n), "89");
    MediaUtils::Close(h);
}

TEST(Streams, NumbersInAndOut)
{
    kvocore::oUTF16StringStream o;
    // With these bits set, a failed insertion throws and so can't pass as a shortened string.
    o.exceptions(std::ios::badbit | std::ios::failbit);
    o << -42 << u" " << 9000000000LL << u" é";
    EXPECT_EQ(o.str(), u"-42 9000000000 é");
    double v = 7.0;
    kvocore::iUTF16StringStream(u"  2.5xyz") >> v;
    // Leading spaces are skipped and the number ends at the first character that doesn't belong to
    // it.
    EXPECT_EQ(v, 2.5);
    v = 7.0;
    kvocore::iUTF16StringStream in(u"abc");
    in >> v;
    EXPECT_TRUE(in.fail());
    // A failed read keeps the old value. Standard streams store 0 in this case since C++11, so
    // callers that rely on a preset default need this behaviour.
    EXPECT_EQ(v, 7.0);
}

TEST(Messaging, DeliveryOrderDisposeAndStrangers)
{
    struct Rec : KSL::Listener {
        void HandleMessage(const KSL::Message& m) override
        {
            // The cast is unchecked, so only progress messages may be posted to a station this
            // listener is on.
            progress.push_back(static_cast<const KSL::UpdateOperationProgressMessage&>(m).GetProgress());
        }
        std::vector<float> progress;
    } rec;
    auto s = KSL::StationRegistry::RegisterUniqueStation();
    auto other = KSL::StationRegistry::RegisterUniqueStation();
    EXPECT_NE(s, other);
    KSL::StationUtils::AddListener(s, &rec);
    for (float f : {0.1f, 0.2f, 0.3f})
        KSL::StationUtils::PostMessageToUIThread(s, KSL::UpdateOperationProgressMessage(f), false);
    // Goes to a station where rec is not registered, so the 9 must not show up in its list.
    KSL::StationUtils::PostMessageToUIThread(other, KSL::UpdateOperationProgressMessage(9), false);
    // The posted messages wait in the queue until this call; the listener then gets them in the
    // order of posting.
    KSL::UIMessageQueue::ServeMessages(0);
    EXPECT_EQ(rec.progress, (std::vector<float>{0.1f, 0.2f, 0.3f}));
    KSL::StationUtils::PostMessageToUIThread(s, KSL::UpdateOperationProgressMessage(0.4f), false);
    // The message with 0.4 is still waiting when its station goes. It must be dropped, neither
    // delivered nor left in the queue.
    KSL::StationRegistry::DisposeStation(s);
    KSL::UIMessageQueue::ServeMessages(0);
    EXPECT_EQ(rec.progress.size(), 3u) << "a disposed station gets nothing";
    EXPECT_EQ(KSL::UIMessageQueue::PendingCount(), 0u);
    EXPECT_NE(KSL::OperationCompleteMessage::Type(), KSL::UpdateOperationProgressMessage::Type());
}

TEST(MediaTypes, DisplaysAndAspects)
{
    using namespace kvomediatypes;
    // Drop-frame needs both a rate of 29.97 and the first flag. At 25 the flag has no effect.
    EXPECT_TRUE(IsTimeDisplayDropFrame(GetTimeDisplayForFrameRate(FrameRate(29.97), true, true)));
    EXPECT_FALSE(IsTimeDisplayDropFrame(GetTimeDisplayForFrameRate(FrameRate(29.97), false, true)));
    EXPECT_FALSE(IsTimeDisplayDropFrame(GetTimeDisplayForFrameRate(FrameRate(25.0), true, true)));
    // 10160640000 ticks * 25 frames is 254016000000 ticks in a second.
    EXPECT_EQ(FrameRate(25.0).GetTicksPerFrame(), 10160640000LL);
    EXPECT_EQ(kPixelAspectRatio_DVNTSC.GetNumerator(), 10u);
    EXPECT_EQ(kPixelAspectRatio_DVPAL.GetDenominator(), 54u);
}

TEST(Guid, UniqueLowerCaseText)
{
    std::set<std::u16string> seen;
    for (int i = 0; i < 100; ++i) {
        const auto g = kvocore::utility::Guid::CreateUnique();
        const auto t = g.AsString();
        ASSERT_EQ(t.size(), 36u);
        const auto& b = g.Bytes();
        char expected[40];
        // Prints the 16 bytes strictly in their order. The first three groups are not
        // byte-swapped, as they would be if read as little-endian integers.
        std::snprintf(expected, sizeof expected, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                      b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
        EXPECT_EQ(t, kvocore::utility::AsciiToUTF16(expected)) << "the bytes in their order";
        EXPECT_EQ(t[8], u'-');
        // The version digit of the UUID: 8 digits, a dash, 4 digits and a dash come before it. 4
        // marks a random one.
        EXPECT_EQ(t[14], u'4');
        for (char16_t c : t)
            EXPECT_TRUE(c == u'-' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
        seen.insert(t);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(WinCompat, DrivesAndCompletionPort)
{
    char16_t buf[64];
    EXPECT_EQ(win::GetLogicalDriveStringsW(64, buf), 0u);
    // The drive list outlives the call and is not tied to this test, so it is emptied again below.
    win::SetDrivesForTesting({{u"C:", u"\\Device\\HarddiskVolume1"}, {u"D:", u"\\Device\\Media"}});
    uint32_t n = win::GetLogicalDriveStringsW(64, buf);
    EXPECT_EQ(std::u16string(buf, n), std::u16string(u"C:\\\0D:\\\0", 8));
    EXPECT_GT(win::QueryDosDeviceW(u"D:", buf, 64), 0u);
    EXPECT_EQ(std::u16string(buf), u"\\Device\\Media");
    EXPECT_EQ(win::QueryDosDeviceW(u"E:", buf, 64), 0u);
    win::SetDrivesForTesting({});

    win::CompletionPort port;
    win::CompletionPort::Packet p;
    // A wait of 0 only polls, so the empty port answers false at once.
    EXPECT_FALSE(port.GetQueued(p, 0));
    port.Post(0, 7, nullptr);
    // The packet is already queued, so the unlimited wait returns at once; a lost packet would
    // hang the test here.
    ASSERT_TRUE(port.GetQueued(p, win::kInfinite));
    EXPECT_EQ(p.key, 7u);
}

} // namespace
