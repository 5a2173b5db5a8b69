// The script's files by handle and the older single file: reading and writing text, binary bytes, the
// table's limit, the bundle and the save area, and the messages of each misuse.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "io/file_builtins.h"
#include "runner/save_area.h"
#include "support/builtin_calls.h"
#include "support/values.h"
#include "support/save_area_fixture.h"

namespace fs = std::filesystem;
using testsupport::Call;
using testsupport::Num;
using testsupport::Str;

namespace {
// Checks the script's file builtins by calling their handlers directly and comparing the returned
// values, the reported errors and the bytes on disk. Tests put files below dir/save or dir/bundle,
// open them by the bare name a script would use, and read the result back through the real path.
// The open handles and the single file are state that outlives a call, so it is reset on both
// sides of a test; the exact handle numbers expected here, starting at 1, depend on that.
class FileBuiltins : public SaveAreaFixture {
protected:
    void SetUp() override {
        SaveAreaFixture::SetUp();
        File_ResetState();
    }
    // The reverse order of SetUp: the file state is reset before the base fixture takes down its
    // folders.
    void TearDown() override {
        File_ResetState();
        SaveAreaFixture::TearDown();
    }
    static std::string Text(const RValue& v) { return RValue_GetText(&v) ? RValue_GetText(&v) : "<none>"; }
    // Last() gives the newest message and "" when there was none, so a test that makes several
    // errors has to look after each one or call Clear() in between.
    testsupport::ErrorsReturn errors;
};

TEST_F(FileBuiltins, TextReadsNumbersLineEndsAndTheEnd) {
    // The trace: the first number read takes 12, the second passes the blank and takes 34, and the
    // position then rests on the CR, which is why the end of line is reported before Readln.
    Put(dir / "save/t.txt", "12 34\r\nx");
    const RValue h = Call(F_FileTextOpenRead, {Str("t.txt")});
    ASSERT_EQ(h.val, 1);
    EXPECT_EQ(Call(F_FileTextReadReal, {h}).val, 12);
    EXPECT_EQ(Call(F_FileTextReadReal, {h}).val, 34);
    EXPECT_EQ(Call(F_FileTextEoln, {h}).val, 1);
    // Readln hands back the line end as part of its text, while ReadString stops in front of it.
    // Here nothing but the line end is left of the line.
    EXPECT_EQ(Text(Call(F_FileTextReadln, {h})), "\r\n");
    EXPECT_EQ(Call(F_FileTextEof, {h}).val, 0);
    EXPECT_EQ(Text(Call(F_FileTextReadString, {h})), "x");
    EXPECT_EQ(Call(F_FileTextEof, {h}).val, 1);
    Call(F_FileTextClose, {h});
    EXPECT_EQ(errors.Last(), "");
}

// A byte 0xFF is data, not the end of the file.
// A text file read only is streamed through a window of 64 KiB: lines, line ends and numbers that straddle
// its refills, and a line longer than the window, read as they would from the whole file.
TEST_F(FileBuiltins, StreamedTextReadsAcrossTheWindowsRefills) {
    const size_t window = 64 * 1024;
    std::string bytes(window - 1, 'a');  // its CR ends the first window, its LF starts the next
    bytes += "\r\n";
    // 196625 bytes, so no single window can hold the line and it has to be gathered over several
    // refills.
    const std::string longLine(3 * window + 17, 'b');
    bytes += longLine + "\n";
    // The size so far is 262163, which is 19 past a multiple of 65536, so 65514 blanks are added.
    // The number then starts 3 bytes before a window's end: "123" lies in one window and "45.5" in
    // the next. The subtraction is unsigned, so the remainder must stay at or below window - 3 if
    // the lengths above are changed.
    bytes += std::string(window - 3 - (bytes.size() % window), ' ') + "12345.5\n";  // the number straddles
    bytes += "last";
    Put(dir / "save/big.txt", bytes);
    const RValue h = Call(F_FileTextOpenRead, {Str("big.txt")});
    ASSERT_EQ(h.val, 1);
    EXPECT_EQ(Text(Call(F_FileTextReadString, {h})), std::string(window - 1, 'a'));
    EXPECT_EQ(Call(F_FileTextEoln, {h}).val, 1);
    // The LF has to be fetched from the next window. If the CR alone were taken as the line end,
    // the LF would be left over and the long line below would not come next.
    EXPECT_EQ(Text(Call(F_FileTextReadln, {h})), "\r\n");
    EXPECT_EQ(Text(Call(F_FileTextReadln, {h})), longLine + "\n");
    // The read first has to pass all 65514 blanks of the padding.
    EXPECT_EQ(Call(F_FileTextReadReal, {h}).val, 12345.5);
    EXPECT_EQ(Text(Call(F_FileTextReadln, {h})), "\n");
    EXPECT_EQ(Call(F_FileTextEof, {h}).val, 0);
    EXPECT_EQ(Text(Call(F_FileTextReadln, {h})), "last");
    EXPECT_EQ(Call(F_FileTextEof, {h}).val, 1);
    // A read at the end gives an empty text and, as the last check shows, reports no error.
    EXPECT_EQ(Text(Call(F_FileTextReadln, {h})), "");
    Call(F_FileTextClose, {h});
    EXPECT_EQ(errors.Last(), "");
}

TEST_F(FileBuiltins, AByteFFIsReadAsData) {
    // The literal is split because a hex escape takes every hex digit that follows it, and the b
    // would be read as part of \xFF.
    Put(dir / "save/ff.txt", "a\xFF" "b\nc");
    const RValue h = Call(F_FileTextOpenRead, {Str("ff.txt")});
    // Held in a signed char, 0xFF is -1, the usual value of EOF, so a reader that compares plain
    // chars with EOF would stop after the a.
    EXPECT_EQ(Text(Call(F_FileTextReadString, {h})), "a\xFF" "b");
    EXPECT_EQ(Text(Call(F_FileTextReadln, {h})), "\n");
    EXPECT_EQ(Text(Call(F_FileTextReadln, {h})), "c");
    EXPECT_EQ(Call(F_FileTextEof, {h}).val, 1);
}

TEST_F(FileBuiltins, AByteOrderMarkIsSkippedByTextReadsOnly) {
    Put(dir / "bundle/bom.txt", "\xEF\xBB\xBFhi");
    const RValue t = Call(F_FileTextOpenRead, {Str("bom.txt")});
    EXPECT_EQ(Text(Call(F_FileTextReadln, {t})), "hi");
    // The same file is opened a second time while the text handle is still open; the binary read
    // starts at the mark's first byte.
    const RValue b = Call(F_FileBinOpen, {Str("bom.txt"), Num(0)});
    EXPECT_EQ(Call(F_FileBinReadByte, {b}).val, 0xEF);
}

// A lone LF becomes CR LF, but one that already follows a CR is left as it is, so "a\r\nb" does
// not turn into "a\r\r\nb".
TEST_F(FileBuiltins, WritesExpandLineFeedsAndFormatReals) {
    struct Case {
        const char* text;
        const char* written;
    } cases[] = {{"a\nb", "a\r\nb"}, {"a\r\nb", "a\r\nb"}, {"\n", "\r\n"}, {"", ""}};
    for (const Case& c : cases) {
        const RValue h = Call(F_FileTextOpenWrite, {Str("w.txt")});
        Call(F_FileTextWriteString, {h, Str(c.text)});
        // Nothing reaches the disk before the close.
        EXPECT_FALSE(fs::exists(dir / "save/w.txt")) << c.text;
        Call(F_FileTextClose, {h});
        EXPECT_EQ(Read(dir / "save/w.txt"), c.written) << c.text;
        // Without this the file of one case would still be there for the next one, and the check
        // made before the close would fail.
        fs::remove(dir / "save/w.txt");
    }
    // The folder sub does not exist yet; writing the file creates it.
    const RValue h = Call(F_FileTextOpenWrite, {Str("sub/r.txt")});
    Call(F_FileTextWriteReal, {h, Num(0.5)});
    Call(F_FileTextWriteln, {h});
    Call(F_FileTextWriteReal, {h, Num(1e20)});
    Call(F_FileTextClose, {h});
    // Each real is followed by a blank, which keeps numbers written one after the other apart when
    // they are read back. Large values take the exponent form.
    EXPECT_EQ(Read(dir / "save/sub/r.txt"), "0.5 \r\n1e+20 ");
}

TEST_F(FileBuiltins, The32ndOpenIsRefusedUntilOneCloses) {
    Put(dir / "save/a.txt", "x");
    // Opening one file repeatedly gives a new handle each time, counted up from 1 to 31.
    for (int i = 1; i <= 31; ++i) ASSERT_EQ(Call(F_FileTextOpenRead, {Str("a.txt")}).val, i);
    EXPECT_EQ(Call(F_FileTextOpenRead, {Str("a.txt")}).val, -1);
    EXPECT_EQ(errors.Last(), "Cannot open another file (maximum exceeded).");
    // Slot 7 is now the sole free one, so the next open must return 7. That open reads from a
    // string, which shows that strings and files on disk share the table.
    Call(F_FileTextClose, {Num(7)});
    EXPECT_EQ(Call(F_FileTextOpenFromString, {Str("s")}).val, 7);
    // The binary table is a table of its own.
    EXPECT_EQ(Call(F_FileBinOpen, {Str("a.txt"), Num(0)}).val, 1);
}

TEST_F(FileBuiltins, AppendOfABundleFileCopiesItIntoTheSaveArea) {
    Put(dir / "bundle/log.txt", "one\r\n");
    // The old content has to be in the save area before the new text is added, otherwise the
    // result would hold just the second line.
    const RValue h = Call(F_FileTextOpenAppend, {Str("log.txt")});
    Call(F_FileTextWriteString, {h, Str("two\n")});
    Call(F_FileTextClose, {h});
    EXPECT_EQ(Read(dir / "save/log.txt"), "one\r\ntwo\r\n");
    EXPECT_EQ(Read(dir / "bundle/log.txt"), "one\r\n");
}

// The handles in the table were never opened; 0 lies below the first handle and 40 above the last,
// so the range has to be checked before the table is read. The last three rows use the single
// file, which takes no handle.
TEST_F(FileBuiltins, MisuseIsReportedAndRefusedNamesOpenNothing) {
    struct Case {
        BuiltinHandler handler;
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {F_FileTextReadln, {Num(3)}, "File is not opened for reading."},
        {F_FileTextWriteString, {Num(3), Str("x")}, "File not opened for writing."},
        {F_FileTextClose, {Num(40)}, "Trying to close text file that has not been opened."},
        {F_FileBinClose, {Num(2)}, "Trying to close unopened file."},
        {F_FileBinRewrite, {Num(0)}, "Trying to rewrite unopened file."},
        {F_FileBinSize, {Num(5)}, "File is not opened."},
        {F_FileReadln, {}, "File not opened for reading."},
        {F_FileEof, {}, "File is not opened for reading."},
        {F_FileWriteln, {}, "File not opened for writing."},
    };
    for (Case& c : cases) {
        // Cleared for each row, so that a row which reports nothing cannot pass on the message of
        // the row before.
        errors.Clear();
        Call(c.handler, c.args);
        EXPECT_EQ(errors.Last(), c.message);
    }
    EXPECT_EQ(Call(F_FileTextOpenWrite, {Str("../out.txt")}).val, -1);
    // A missing file gives -1 and a line on the debug console, not one of the script errors
    // checked above.
    EXPECT_EQ(Call(F_FileTextOpenRead, {Str("missing.txt")}).val, -1);
    EXPECT_NE(debugTap.text.find("ERROR!!! :: Failed to open file: missing.txt\n"), std::string::npos);
    EXPECT_EQ(Call(F_FileTextOpenFromString, {Num(3)}).val, -1);
    EXPECT_NE(debugTap.text.find("ERROR!!! :: wrong type for filename\n"), std::string::npos);
    // An absolute path outside both areas is refused even where the file exists.
    EXPECT_EQ(Call(F_FileBinOpen, {Str("/etc/passwd"), Num(0)}).val, -1);
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

// As used here, mode 0 reads, mode 1 starts an empty file for writing, and mode 2 keeps the
// content and allows both.
TEST_F(FileBuiltins, BinaryBytesModesAndRewrite) {
    Put(dir / "save/b.bin", "abc");
    // Mode 1 empties an existing file even when nothing is written.
    RValue h = Call(F_FileBinOpen, {Str("b.bin"), Num(1)});
    EXPECT_EQ(Call(F_FileBinSize, {h}).val, 0);
    Call(F_FileBinClose, {h});
    EXPECT_EQ(Read(dir / "save/b.bin"), "");

    h = Call(F_FileBinOpen, {Str("b.bin"), Num(2)});
    // 0x141 & 0xFF is 0x41, the letter A; -1 becomes 0xFF in the same way.
    Call(F_FileBinWriteByte, {h, Num(0x141)});  // the low 8 bits
    Call(F_FileBinWriteByte, {h, Num(-1)});
    // A negative position is clamped to 0, so the reads below begin at the first byte.
    Call(F_FileBinSeek, {h, Num(-5)});
    EXPECT_EQ(Call(F_FileBinPosition, {h}).val, 0);
    EXPECT_EQ(Call(F_FileBinReadByte, {h}).val, 0x41);
    EXPECT_EQ(Call(F_FileBinReadByte, {h}).val, 0xFF);
    // Two bytes were written, so the third read is past the end. It returns 0, which is also a
    // valid byte; the error is what tells them apart.
    EXPECT_EQ(Call(F_FileBinReadByte, {h}).val, 0);
    EXPECT_EQ(errors.Last(), "Error reading byte.");
    Call(F_FileBinClose, {h});
    EXPECT_EQ(Read(dir / "save/b.bin"), "A\xFF");

    // Mode 0 writes nothing; rewrite starts empty in mode 1.
    h = Call(F_FileBinOpen, {Str("b.bin"), Num(0)});
    Call(F_FileBinWriteByte, {h, Num(7)});
    // The handle stays the same and can be written from here on, although it was opened in mode 0.
    // The old bytes are dropped, so the result is one byte long.
    Call(F_FileBinRewrite, {h});
    Call(F_FileBinWriteByte, {h, Num('z')});
    Call(F_FileBinClose, {h});
    EXPECT_EQ(Read(dir / "save/b.bin"), "z");
}

TEST_F(FileBuiltins, BinaryFilesLeftOpenAreWrittenAtTheEndOfTheRun) {
    const RValue h = Call(F_FileBinOpen, {Str("late.bin"), Num(1)});
    Call(F_FileBinWriteByte, {h, Num('q')});
    // No close comes before this: releasing everything has to write out what the open handle still
    // holds.
    File_ReleaseAll();
    EXPECT_EQ(Read(dir / "save/late.bin"), "q");
}

TEST_F(FileBuiltins, TheSingleFileWritesWholeAndReadsWithinItsLimit) {
    Call(F_FileOpenWrite, {Str("single.txt")});
    // 1500 characters are more than one read returns, while the write has no such limit.
    Call(F_FileWriteString, {Str(std::string(1500, 'a').c_str())});
    Call(F_FileWriteln, {});
    Call(F_FileWriteReal, {Num(2.5)});
    EXPECT_FALSE(fs::exists(dir / "save/single.txt"));
    Call(F_FileClose, {});
    // The real is padded to ten characters with four decimals, unlike the "0.5 " form of the files
    // by handle.
    EXPECT_EQ(Read(dir / "save/single.txt"), std::string(1500, 'a') + "\r\n    2.5000");

    Call(F_FileOpenRead, {Str("single.txt")});
    // The read stops at 1024 characters inside the line and keeps its place, which leaves 1500 -
    // 1024 = 476 for the next one.
    EXPECT_EQ(Text(Call(F_FileReadln, {})).size(), 1024u);
    // The rest of the line; its CR LF is read as one line end, as a text stream gives it.
    EXPECT_EQ(Text(Call(F_FileReadString, {})), std::string(476, 'a'));
    // The padding blanks in front of the number are skipped.
    EXPECT_EQ(Call(F_FileReadReal, {}).val, 2.5);
    EXPECT_EQ(Call(F_FileEof, {}).val, 1);
    Call(F_FileClose, {});
}

// A write open that fails leaves the single file closed: later writes report instead of writing nowhere.
TEST_F(FileBuiltins, AFailedSingleWriteOpenStaysClosed) {
    for (BuiltinHandler open : {F_FileOpenWrite, F_FileOpenAppend}) {
        errors.Clear();
        // The open may report an error of its own; what counts is the message of the write after
        // it, which Last() returns.
        Call(open, {Str("../escape.txt")});
        Call(F_FileWriteString, {Str("x")});
        EXPECT_EQ(errors.Last(), "File not opened for writing.");
    }
    // A number in place of a name is reported by the open itself, with a message that differs from
    // the one left by the loop.
    Call(F_FileOpenWrite, {Num(1)});
    EXPECT_EQ(errors.Last(), "Error opening file for writing.");
    EXPECT_FALSE(fs::exists(dir / "escape.txt"));
}
}  // namespace
