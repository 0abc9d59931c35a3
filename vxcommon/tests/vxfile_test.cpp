// Tests of the file helpers on real files: status, mkdir/remove/rename/copy, ranged and whole-file I/O, streams.
#include "vxfile.h"

#include "vxerrorcontrol.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Collects the log lines written while it lives.
class FileLogCapture
{
public:
    FileLogCapture()
        : mRecorder(std::make_shared<VXError::GenericRecorder>(
              [this](VXError::ELevel, const std::string& line)
              {
                  std::lock_guard<std::mutex> lock(mMutex);
                  mText += line + "\n";
              }))
    {
        VXError::addRecorder(mRecorder);
    }
    ~FileLogCapture() { VXError::removeRecorder(mRecorder); }
    FileLogCapture(const FileLogCapture&) = delete;
    FileLogCapture& operator=(const FileLogCapture&) = delete;

    std::string text() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mText;
    }
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }

private:
    mutable std::mutex mMutex;
    std::string mText;
    VXError::RecorderPtr mRecorder;
};

class VXFileTest : public ::testing::Test
{
protected:
    std::string path(const std::string& name) const { return mDir.file(name); }
    void write(const std::string& name, const std::string& bytes) { ASSERT_TRUE(vxtest::writeFile(path(name), bytes)); }

    vxtest::TempDir mDir;
};
} // namespace

TEST_F(VXFileTest, ReportsStatusAndKindsWithoutWarningForMissingProbes)
{
    write("file.txt", "x");
    ASSERT_EQ(VXFile::mkdir(path("dir")), 0);
    FileLogCapture log;
    EXPECT_TRUE(VXFile::isRegularFile(path("file.txt")));
    EXPECT_FALSE(VXFile::isDirectory(path("file.txt")));
    EXPECT_TRUE(VXFile::isDirectory(path("dir")));
    EXPECT_TRUE(VXFile::pathExists(path("dir")));
    EXPECT_FALSE(VXFile::pathExists(path("missing")));
    EXPECT_FALSE(VXFile::pathExists(path("file.txt/child")));
    EXPECT_EQ(log.text(), "");

    EXPECT_EQ(VXFile::getStatus(path("missing")).type(), fs::file_type::not_found);
    EXPECT_TRUE(log.contains("Couldn't getStatus() '" + path("missing") + "' (errno 2)"));

    ASSERT_EQ(::symlink(path("file.txt").c_str(), path("link").c_str()), 0);
    EXPECT_EQ(VXFile::getStatus(path("link")).type(), fs::file_type::regular);
    EXPECT_EQ(VXFile::getStatus(path("link"), true).type(), fs::file_type::symlink);
}

TEST_F(VXFileTest, MakesDirectoriesAndRefusesToShadowFiles)
{
    FileLogCapture log;
    EXPECT_EQ(VXFile::mkdir(path("d")), 0);
    EXPECT_EQ(VXFile::mkdir(path("d")), 0); // already there
    EXPECT_EQ(log.text(), "");
    write("f", "x");
    EXPECT_EQ(VXFile::mkdir(path("f")), -1);
    EXPECT_TRUE(log.contains("Couldn't mkdir '" + path("f") + "' (errno 17)"));
    EXPECT_EQ(VXFile::mkdir(path("no/such/parent")), -1);
    EXPECT_TRUE(log.contains("(errno 2)"));
}

TEST_F(VXFileTest, RemovesFilesAndEmptyDirectoriesOnly)
{
    write("f", "x");
    FileLogCapture log;
    EXPECT_EQ(VXFile::remove(path("f")), 0);
    EXPECT_FALSE(fs::exists(path("f")));
    EXPECT_EQ(VXFile::remove(path("missing")), 0);
    EXPECT_EQ(VXFile::remove(path("missing"), ENOENT), 0);
    EXPECT_EQ(log.text(), "");

    ASSERT_EQ(VXFile::mkdir(path("full")), 0);
    write("full/inner", "x");
    EXPECT_EQ(VXFile::remove(path("full")), -1);
    EXPECT_TRUE(log.contains("Couldn't remove '" + path("full") + "' (errno " + std::to_string(ENOTEMPTY) + ")"));
    EXPECT_TRUE(fs::exists(path("full/inner")));
}

TEST_F(VXFileTest, RenamesReplacingTargetAndWarnsOnFailure)
{
    write("a", "new");
    write("b", "old");
    EXPECT_EQ(VXFile::rename(path("a"), path("b")), 0);
    EXPECT_EQ(vxtest::readFile(path("b")), "new");
    EXPECT_FALSE(fs::exists(path("a")));

    FileLogCapture log;
    EXPECT_EQ(VXFile::rename(path("missing"), path("c")), -1);
    EXPECT_TRUE(log.contains("Couldn't rename '" + path("missing") + "' (errno 2)"));
    FileLogCapture quiet;
    EXPECT_EQ(VXFile::rename(path("missing"), path("c"), ENOENT), -1);
    EXPECT_EQ(quiet.text(), "");
}

TEST_F(VXFileTest, RenameAcrossFileSystemsCopiesTheTreeThenRemovesIt)
{
    // /dev/shm is a tmpfs on Linux; when the temporary folder lives elsewhere, renaming between them
    // crosses file systems.
    struct stat shm, tmp;
    if (::stat("/dev/shm", &shm) != 0 || ::stat(mDir.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
    {
        GTEST_SKIP() << "no second writable file system";
    }
    ASSERT_EQ(VXFile::mkdir(path("tree")), 0);
    ASSERT_EQ(VXFile::mkdir(path("tree/sub")), 0);
    write("tree/sub/leaf", "leaf bytes");
    const std::string target = "/dev/shm/vxfile_test_" + std::to_string(::getpid());
    FileLogCapture log;
    EXPECT_EQ(VXFile::rename(path("tree"), target), 0);
    EXPECT_TRUE(log.contains("Rename across mounts not supported; copying + unlinking the file instead."));
    EXPECT_EQ(vxtest::readFile(target + "/sub/leaf"), "leaf bytes");
    EXPECT_FALSE(fs::exists(path("tree")));
    fs::remove_all(target);
}

TEST_F(VXFileTest, CopiesAndReportsTargetAndSource)
{
    write("src", "payload");
    std::error_code ec;
    EXPECT_TRUE(VXFile::copy(path("src"), path("dst"), fs::copy_options::overwrite_existing, ec));
    EXPECT_FALSE(ec);
    EXPECT_EQ(vxtest::readFile(path("dst")), "payload");

    FileLogCapture log;
    EXPECT_FALSE(VXFile::copy(path("nothing"), path("dst2"), fs::copy_options::overwrite_existing, ec));
    EXPECT_EQ(ec.value(), ENOENT);
    EXPECT_TRUE(log.contains("Couldn't copy failed, to '" + path("dst2") + "' from '" + path("nothing") + "'"));

    // Skipping an existing file is no failure and logs nothing.
    FileLogCapture quiet;
    EXPECT_FALSE(VXFile::copy(path("src"), path("dst"), fs::copy_options::skip_existing, ec));
    EXPECT_FALSE(ec);
    EXPECT_EQ(quiet.text(), "");
}

TEST_F(VXFileTest, SizesAndStatsWithExpectedErrno)
{
    write("f", "12345");
    EXPECT_EQ(VXFile::size(path("f")), 5);
    {
        FileLogCapture log;
        EXPECT_EQ(VXFile::size(path("missing")), 0);
        EXPECT_TRUE(log.contains("Couldn't size '" + path("missing") + "' (errno 2)"));
    }
    {
        FileLogCapture quiet;
        EXPECT_EQ(VXFile::size(path("missing"), ENOENT), 0);
        VXFile::llstat info;
        EXPECT_EQ(VXFile::stat(path("missing"), &info, nullptr, ENOENT), -1);
        EXPECT_EQ(quiet.text(), "");
    }
    FileLogCapture log;
    VXFile::llstat info;
    EXPECT_EQ(VXFile::stat(path("f"), &info), 0);
    EXPECT_EQ(info.st_size, 5);
    EXPECT_EQ(VXFile::stat(path("missing"), &info, "look at"), -1);
    EXPECT_TRUE(log.contains("Couldn't look at '" + path("missing") + "' (errno 2)"));
}

TEST_F(VXFileTest, ReadsAndWritesRangesOfNamedFiles)
{
    write("f", "0123456789");
    std::error_code ec;
    char buffer[16] = {};
    EXPECT_EQ(VXFile::read(path("f"), buffer, 3, 4, ec), 4);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    EXPECT_EQ(VXFile::read(path("f"), buffer, 8, 10, ec), 2); // short at the end
    EXPECT_EQ(VXFile::read(path("f"), buffer, 50, 4, ec), 0); // past the end
    EXPECT_EQ(VXFile::read(path("f"), buffer, 0, 0, ec), 0);
    {
        FileLogCapture log;
        EXPECT_EQ(VXFile::read(path("f"), buffer, -1, 4, ec), -1);
        EXPECT_EQ(ec.value(), EINVAL);
        EXPECT_TRUE(log.contains("Couldn't read from file failed '" + path("f") + "' (errno 22)"));
        EXPECT_EQ(VXFile::read(path("missing"), buffer, 0, 4, ec), -1);
        EXPECT_EQ(ec.value(), ENOENT);
    }

    // Offset 0 overwrites the start and keeps the length; a negative offset appends.
    EXPECT_EQ(VXFile::write(path("f"), "ab", 0, 2, ec), 2);
    EXPECT_EQ(vxtest::readFile(path("f")), "ab23456789");
    EXPECT_EQ(VXFile::write(path("f"), "XY", 5, 2, ec), 2);
    EXPECT_EQ(vxtest::readFile(path("f")), "ab234XY789");
    EXPECT_EQ(VXFile::write(path("f"), "!", -1, 1, ec), 1);
    EXPECT_EQ(vxtest::readFile(path("f")), "ab234XY789!");
    EXPECT_EQ(VXFile::write(path("new"), "n", 0, 1, ec), 1);
    EXPECT_EQ(vxtest::readFile(path("new")), "n");
    EXPECT_EQ(VXFile::write(path("never"), "n", 0, 0, ec), 0);
    EXPECT_FALSE(fs::exists(path("never")));
    FileLogCapture log;
    EXPECT_EQ(VXFile::write(path("no/dir/file"), "n", 0, 1, ec), -1);
    EXPECT_TRUE(log.contains("Couldn't write to file failed"));
}

TEST_F(VXFileTest, RangedHelpersWithoutErrorCodes)
{
    EXPECT_EQ(VXFile::writeAt(path("r"), "abcdef", 0, 6), 6);
    EXPECT_EQ(VXFile::writeAt(path("r"), "XY", 2, 2), 2);
    char buffer[8] = {};
    EXPECT_EQ(VXFile::readAt(path("r"), buffer, 1, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "bXYe");
    EXPECT_EQ(VXFile::readAt(path("r"), buffer, 0, 0), 0);
    EXPECT_EQ(VXFile::getContents(path("r")), "abXYef");
    EXPECT_EQ(VXFile::getContents(path("missing")), "");
    EXPECT_TRUE(VXFile::isfile(path("r")));
    EXPECT_EQ(&VXFile::tmpdir(), &VXFile::tempDirectory());
}

TEST_F(VXFileTest, ReadsWholeFilesSilently)
{
    const std::string bytes("bin\0ary\xFF", 8);
    write("f", bytes);
    std::error_code ec;
    EXPECT_EQ(VXFile::readAll(path("f"), ec), bytes);
    EXPECT_FALSE(ec);
    write("empty", "");
    EXPECT_EQ(VXFile::readAll(path("empty"), ec), "");
    EXPECT_FALSE(ec);

    FileLogCapture log;
    EXPECT_EQ(VXFile::readAll(path("missing"), ec), "");
    EXPECT_EQ(ec.value(), ENOENT);
    EXPECT_EQ(VXFile::readAll(mDir.path().string(), ec), "");
    EXPECT_EQ(ec.value(), EISDIR);
    EXPECT_EQ(log.text(), "");

    // Generated files report a size of 0 but still have contents.
    if (fs::exists("/proc/self/status"))
    {
        EXPECT_NE(VXFile::readAll("/proc/self/status", ec).find("Name:"), std::string::npos);
    }
}

TEST_F(VXFileTest, WritesWholeFilesThroughTemporaryAndRename)
{
    write("settings.xml", "old contents");
    std::error_code ec;
    EXPECT_TRUE(VXFile::writeAll(path("settings.xml"), "new", ec));
    EXPECT_EQ(vxtest::readFile(path("settings.xml")), "new");
    EXPECT_TRUE(VXFile::writeAll(path("empty.xml"), "", ec));
    EXPECT_TRUE(fs::exists(path("empty.xml")));
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(mDir.path()), fs::directory_iterator()), 2);

    FileLogCapture log;
    ASSERT_EQ(VXFile::mkdir(path("adir")), 0);
    EXPECT_FALSE(VXFile::writeAll(path("adir"), "x", ec)); // cannot replace a directory
    EXPECT_TRUE(ec);
    EXPECT_TRUE(fs::is_directory(path("adir")));
    EXPECT_EQ(std::distance(fs::directory_iterator(mDir.path()), fs::directory_iterator()), 3);
    EXPECT_FALSE(VXFile::writeAll(path("no/dir/f"), "x", ec));
    EXPECT_TRUE(log.contains("Couldn't write"));
}

TEST_F(VXFileTest, OpensFileObjectsByFlagTable)
{
    struct Case
    {
        const char* name;
        int flags;
        bool exists;
        int expectedError; // 0: opens
    };
    const Case cases[] = {
        {"read existing", VXFile::in, true, 0},
        {"read missing", VXFile::in, false, ENOENT},
        {"write creates", VXFile::out, false, 0},
        {"noreplace on existing", VXFile::out | VXFile::noreplace, true, EEXIST},
        {"noreplace creates", VXFile::out | VXFile::noreplace, false, 0},
        {"no access", VXFile::binary, true, EINVAL},
        {"append without out", VXFile::in | VXFile::app, true, EINVAL},
        {"trunc without out", VXFile::in | VXFile::trunc, true, EINVAL},
        {"append with trunc", VXFile::out | VXFile::app | VXFile::trunc, true, EINVAL},
        {"append with noreplace", VXFile::out | VXFile::app | VXFile::noreplace, false, EINVAL},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string name = path("case" + std::to_string(n++));
        if (c.exists)
        {
            write(fs::path(name).filename().string(), "abc");
        }
        VXFile file;
        std::error_code ec;
        int rc = file.open(name, c.flags, ec);
        EXPECT_EQ(rc, c.expectedError ? -1 : 0) << c.name;
        EXPECT_EQ(ec.value(), c.expectedError) << c.name;
        EXPECT_EQ(file.isOpen(), c.expectedError == 0) << c.name;
        if (c.expectedError == EINVAL && !c.exists)
        {
            EXPECT_FALSE(fs::exists(name)) << c.name;
        }
    }
}

TEST_F(VXFileTest, FileObjectReadsWritesAppendsAndTruncates)
{
    std::error_code ec;
    {
        VXFile file;
        ASSERT_EQ(file.open(path("f"), VXFile::out | VXFile::trunc, ec), 0);
        EXPECT_EQ(file.write("hello", 5, ec), 5);
        EXPECT_EQ(file.size(ec), 5);
        EXPECT_EQ(file.write(nullptr, 3, ec), -1);
        EXPECT_EQ(ec.value(), EINVAL);
        EXPECT_EQ(file.write("x", -1, ec), -1);
        EXPECT_EQ(file.write("x", 0, ec), 0);
        EXPECT_FALSE(ec);
    } // destructor closes
    {
        VXFile file;
        ASSERT_EQ(file.open(path("f"), VXFile::out | VXFile::app, ec), 0);
        std::error_code seekError;
        file.seek(0, SEEK_SET, seekError);
        EXPECT_EQ(file.write(" world", 6, ec), 6); // still lands at the end
        EXPECT_EQ(file.close(), 0);
        EXPECT_EQ(file.close(), 0); // closing twice is fine
    }
    EXPECT_EQ(vxtest::readFile(path("f")), "hello world");
    {
        VXFile file;
        ASSERT_EQ(file.open(path("f"), VXFile::in | VXFile::ate, ec), 0);
        char buffer[32];
        EXPECT_EQ(file.read(buffer, sizeof(buffer), ec), 0); // positioned at the end
        file.seek(0, SEEK_SET, ec);
        EXPECT_EQ(file.read(buffer, sizeof(buffer), ec), 11);
        EXPECT_EQ(std::string(buffer, 11), "hello world");
        EXPECT_EQ(file.read(nullptr, 4, ec), -1);
        // Reopening closes the previous handle first.
        ASSERT_EQ(file.open(path("f"), VXFile::out | VXFile::trunc, ec), 0);
    }
    EXPECT_EQ(vxtest::readFile(path("f")), "");
}

TEST_F(VXFileTest, CreatesReadOnlyFilesWithoutOwnerWriteBit)
{
    std::error_code ec;
    VXFile file;
    ASSERT_EQ(file.open(path("ro"), VXFile::out | VXFile::noreplace, ec, 0444), 0);
    file.close();
    VXFile::llstat info;
    ASSERT_EQ(VXFile::stat(path("ro"), &info), 0);
    EXPECT_EQ(info.st_mode & S_IWUSR, 0u);
}

TEST_F(VXFileTest, ExclusiveSharingKeepsOutOtherSharingOpeners)
{
    write("locked", "x");
    std::error_code ec;
    VXFile first;
    ASSERT_EQ(first.open(path("locked"), VXFile::in | VXFile::exclusive, ec), 0);
    VXFile second;
    EXPECT_EQ(second.open(path("locked"), VXFile::in | VXFile::deny_write, ec), -1);
    EXPECT_EQ(ec.value(), EACCES);
    EXPECT_EQ(VXFile::fopen(path("locked"), "rb", VXFile::exclusive), nullptr);
    // Plain openers share freely, as the default sharing allows.
    FILE* plain = VXFile::fopen(path("locked"), "rb", 0x30000);
    EXPECT_NE(plain, nullptr);
    EXPECT_EQ(VXFile::fclose(plain), 0);
    // A refused truncating open must leave the protected contents alone.
    VXFile truncating;
    EXPECT_EQ(truncating.open(path("locked"), VXFile::out | VXFile::trunc | VXFile::exclusive, ec), -1);
    EXPECT_EQ(VXFile::fopen(path("locked"), "wb", VXFile::deny_write), nullptr);
    EXPECT_EQ(vxtest::readFile(path("locked")), "x");
    first.close();
    FILE* writer = VXFile::fopen(path("locked"), "wb", VXFile::exclusive);
    ASSERT_NE(writer, nullptr);
    EXPECT_GE(std::fputs("new", writer), 0);
    EXPECT_EQ(VXFile::fclose(writer), 0);
    EXPECT_EQ(vxtest::readFile(path("locked")), "new");
    ASSERT_EQ(truncating.open(path("locked"), VXFile::out | VXFile::trunc | VXFile::exclusive, ec), 0);
    truncating.close();
    EXPECT_EQ(vxtest::readFile(path("locked")), "");
    FILE* now = VXFile::fopen(path("locked"), "rb", VXFile::exclusive);
    EXPECT_NE(now, nullptr);
    EXPECT_EQ(VXFile::fclose(now), 0);
    EXPECT_EQ(VXFile::fclose(nullptr), 0);
}

TEST_F(VXFileTest, StreamsOpenUtf8Paths)
{
    const std::string name = path("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.txt");
    {
        vxofstream out(name, std::ios::binary); // binary alone still opens for output
        ASSERT_TRUE(out.is_open());
        out << "line one\n";
    }
    vxifstream in(name);
    ASSERT_TRUE(in.is_open());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "line one");
    vxifstream missing(path("missing"));
    EXPECT_FALSE(missing.is_open());
}

TEST(VXFileTempTest, TemporaryFolderEndsInOneSlash)
{
    const std::string& temp = VXFile::tempDirectory();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), '/');
    EXPECT_TRUE(temp.size() == 1 || temp[temp.size() - 2] != '/');
    EXPECT_TRUE(VXFile::isDirectory(temp));
    EXPECT_EQ(&temp, &VXFile::tempDirectory());
}
