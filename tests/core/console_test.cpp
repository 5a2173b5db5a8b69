/*
 * Sends text through the main, debug and quiet consoles and checks which of standard output, the
 * log file, the debug file and the debugger sink receive it. Console settings are shared by the
 * process, so the fixture gives each test its own temporary directory and restores the default
 * settings afterwards. A test configures the consoles, prints inside CaptureStdout, then compares
 * the captured text with the files. The last tests cover the growing text buffers and the stack
 * trace text.
 */
#include "core/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Binary mode keeps \r\n as written. A missing file gives an empty string, the same as an empty
// one.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Captures standard output at the descriptor level, configures the consoles, and puts both back.
class ConsoleRouting : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array.
        char dir[] = "/tmp/qd_consoleXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        m_log = m_dir + "/log.txt";
        m_debugLog = m_dir + "/debug.txt";
        m_stdoutFile = m_dir + "/stdout.txt";
    }
    void TearDown() override {
        Console_Configure(ConsoleSettings{});
        std::remove(m_log.c_str());
        std::remove(m_debugLog.c_str());
        std::remove(m_stdoutFile.c_str());
        // rmdir only removes an empty directory, so the files go first. Removing one that a test
        // did not create fails without harm.
        rmdir(m_dir.c_str());
    }
    template <typename F>
    std::string CaptureStdout(F body) {
        // Flushing first sends text already buffered to the real output, not into the capture.
        std::fflush(stdout);
        int saved = dup(STDOUT_FILENO);
        // O_TRUNC lets one test capture several times, with each capture starting from an empty
        // file.
        int fd = open(m_stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        close(fd);
        body();
        // The body's text may still sit in the stdio buffer. It has to be flushed before the
        // descriptor is switched back, or it would miss the file.
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        return ReadFile(m_stdoutFile);
    }
    void Configure(bool headless, bool newer, bool output, bool debugOutput) {
        ConsoleSettings s;
        s.headless = headless;
        s.newerMode = newer;
        // The settings take plain pointers into the fixture's strings, which stay unchanged for
        // the whole test.
        s.outputFile = output ? m_log.c_str() : nullptr;
        s.debugOutputFile = debugOutput ? m_debugLog.c_str() : nullptr;
        Console_Configure(s);
    }
    std::string m_dir, m_log, m_debugLog, m_stdoutFile;
};

}  // namespace

TEST_F(ConsoleRouting, OutputFileGetsTheMainConsoleOnly) {
    for (bool newer : {false, true}) {
        SCOPED_TRACE(newer);
        // Removed so that each round compares only its own text.
        std::remove(m_log.c_str());
        Configure(false, newer, true, false);
        std::string out = CaptureStdout([] {
            MainConsole()->Output("hello %d\n", 7);
            DebugConsole()->Output("warning %s\n", "w");
            QuietConsole()->Output("loading\n");
        });
        // Without a debug file the quiet console prints nowhere, and the debug line reaches
        // standard output but not the log.
        EXPECT_EQ(out, "hello 7\nwarning w\n");
        EXPECT_EQ(ReadFile(m_log), "hello 7\n");
    }
}

TEST_F(ConsoleRouting, DebugOutputGetsDebugAndQuietLinesAndWakesTheQuietConsole) {
    Configure(false, false, true, true);
    std::string out = CaptureStdout([] {
        MainConsole()->Output("main\n");
        DebugConsole()->Output("debug\n");
        QuietConsole()->Output("quiet %i\n", 3);
    });
    EXPECT_EQ(out, "main\ndebug\nquiet 3\n");
    EXPECT_EQ(ReadFile(m_log), "main\n");
    EXPECT_EQ(ReadFile(m_debugLog), "debug\nquiet 3\n");
}

TEST_F(ConsoleRouting, HeadlessPrintsNothingButFilesStillReceive) {
    for (bool newer : {false, true}) {
        SCOPED_TRACE(newer);
        std::remove(m_log.c_str());
        std::remove(m_debugLog.c_str());
        Configure(true, newer, true, true);
        std::string out = CaptureStdout([] {
            MainConsole()->Output("script says %s\n", "hi");
            DebugConsole()->Output("careful\n");
            QuietConsole()->Output("chunk\n");
        });
        EXPECT_EQ(out, "");
        EXPECT_EQ(ReadFile(m_log), "script says hi\n");
        EXPECT_EQ(ReadFile(m_debugLog), "careful\nchunk\n");
    }
}

TEST_F(ConsoleRouting, NewerModeFoldsLineEndsOnStandardOutputOnly) {
    Configure(false, true, true, false);
    std::string out = CaptureStdout([] { MainConsole()->Output("a\r\nb\n\rc\rd\n"); });
    // Both \r\n and \n\r become a single \n, while the lone \r between c and d stays.
    EXPECT_EQ(out, "a\nb\nc\rd\n");
    EXPECT_EQ(ReadFile(m_log), "a\r\nb\n\rc\rd\n");
    Configure(false, false, false, false);
    EXPECT_EQ(CaptureStdout([] { MainConsole()->Output("a\r\nb"); }), "a\r\nb") << "older mode prints as given";
}

TEST_F(ConsoleRouting, LongMessagesReachTheFilesCutTo4095Bytes) {
    std::string longText(5000, 'x');
    Configure(false, false, true, false);
    std::string out = CaptureStdout([&] { MainConsole()->Output("%s", longText.c_str()); });
    EXPECT_EQ(out, longText) << "standard output prints from the format directly";
    EXPECT_EQ(ReadFile(m_log), longText.substr(0, 4095));
    // In newer mode standard output is cut as well, unlike the older mode above, which prints all
    // 5000 characters.
    Configure(false, true, false, false);
    EXPECT_EQ(CaptureStdout([&] { MainConsole()->Output("%s", longText.c_str()); }), longText.substr(0, 4095));
}

TEST_F(ConsoleRouting, NullFormatAndUnopenableFilePrintNothingOrStillPrint) {
    ConsoleSettings s;
    s.outputFile = "/nonexistent-dir/log.txt";
    Console_Configure(s);
    std::string out = CaptureStdout([] {
        // With a null format nothing may be printed, and the null argument list must not be read.
        static_cast<TConsole*>(MainConsole())->OutputV(nullptr, nullptr);
        MainConsole()->Output("still here\n");
    });
    EXPECT_EQ(out, "still here\n");
}

TEST_F(ConsoleRouting, DebuggerSinkReceivesTheFormattedText) {
    // The sink lambda captures nothing, so the text goes into a static. It is cleared because a
    // static outlives one run of the test.
    static std::string got;
    got.clear();
    // Headless mode silences standard output, yet the sink still gets the text.
    Configure(true, false, false, false);
    Console_SetDebuggerSink([](const char* text) { got += text; });
    MainConsole()->Output("x=%d;", 5);
    Console_SetDebuggerSink(nullptr);
    MainConsole()->Output("unseen");
    EXPECT_EQ(got, "x=5;");
}

TEST(TErrStreamConsole, GrowsPast102400WithoutLosingText) {
    TErrStreamConsole c;
    EXPECT_EQ(c.capacity, 102400);
    EXPECT_STREQ(c.Text(), "");
    std::string expected;
    std::string chunk(997, 'q');
    for (int i = 0; i < 300; ++i) {
        // Each line is 3 + 997 + 1 = 1001 bytes, so 300 of them make 300300, almost three times
        // the starting capacity.
        c.Output("%03d%s\n", i, chunk.c_str());
        char head[16];
        std::snprintf(head, sizeof head, "%03d", i);
        expected += head + chunk + "\n";
    }
    // Strictly greater, because the terminating zero needs a byte beyond the text.
    EXPECT_GT(c.capacity, 300 * 1001);
    EXPECT_EQ(c.Length(), static_cast<int>(expected.size()));
    EXPECT_EQ(std::string(c.Text()), expected);
}

TEST(FormatBuffer, AppendsAcrossGrowthAndReformatsWithACopiedArgumentList) {
    FormatBuffer b;
    EXPECT_STREQ(b.Data(), "");
    std::string expected;
    std::string big(3000, 'z');
    // Every tenth round, starting with round 0, appends 3000 extra characters, so short pieces and
    // pieces that force growth alternate.
    for (int i = 0; i < 50; ++i) {
        // The argument list is used twice whenever the text does not fit the free space.
        b.AppendFormat("%d:%s|%s;", i, "ab", i % 10 == 0 ? big.c_str() : "");
        expected += std::to_string(i) + ":ab|" + (i % 10 == 0 ? big : "") + ";";
    }
    EXPECT_EQ(std::string(b.Data()), expected);
    EXPECT_EQ(b.length, static_cast<int>(expected.size()));
    EXPECT_GT(b.capacity, b.length);
}

TEST(StackTrace, OneLinePerFrameCountingDownToZero) {
    char* text = StackTrace_Capture();
    ASSERT_NE(text, nullptr);
    std::string s(text);
    // The captured text belongs to the caller and is released with free, after it was copied into
    // s.
    std::free(text);
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.substr(s.size() - 2), "\r\n");
    // The last line is the outermost frame, numbered 0.
    size_t lastLine = s.rfind("\r\n", s.size() - 3);
    // The search began before the final \r\n. If it found no other line end, the trace has a
    // single line and the whole text is taken.
    std::string tail = lastLine == std::string::npos ? s : s.substr(lastLine + 2);
    // rfind with position 0 only matches at the start, so a line numbered 10 would not pass.
    EXPECT_EQ(tail.rfind("0: ", 0), 0u) << tail;
    EXPECT_NE(s.find(" - 0x"), std::string::npos);
}
