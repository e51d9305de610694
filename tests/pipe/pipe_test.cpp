// Named pipes: the server/client pairing, stale and live names, data in
// order, the broken pipe without a signal, and the flush that waits for the
// reader.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "orvane/names.h"
#include "orvane/pipe.h"
#include "ovtest.h"

namespace {
// Plays both ends of a named pipe within one process: the handle from ovPipeCreate reads and the
// handle from ovPipeOpen writes. The tests share this one name, so a server still open would make
// the next create fail as a duplicate. Bulk transfers read in a second thread, because a flush on
// the client returns OV_OK only once the reader has emptied the pipe. Results the threads share
// are looked at after the join, or go through an atomic.
const char kName[] = "\\PIPE\\TEST0";

class PipeTest : public OvTempEnv {};

// Goes by the octet count and ignores the return code: a read that times out adds nothing and the
// loop tries again. The limit of 10000 reads turns lost data into a short string, which the
// caller's comparison catches, instead of an endless loop.
std::string readAll(OvHpipe server, size_t want) {
    std::string got;
    std::vector<char> buf(65536);
    for (int i = 0; i < 10000 && got.size() < want; ++i) {
        size_t n = 0;
        ovPipeRead(server, buf.data(), buf.size(), &n, 100);
        got.append(buf.data(), n);
    }
    return got;
}

TEST_F(PipeTest, ClientDataReachesServerInOrder) {
    OvHpipe server, client;
    ASSERT_EQ(ovPipeCreate(kName, &server), OV_OK);
    ASSERT_EQ(ovPipeOpen("\\pipe\\test0", &client), OV_OK);  // names ignore case
    std::string data(3 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i) {
        // i * 7 alone repeats every 256 octets, so i / 4096 shifts the pattern by one for each
        // block: octet 0 is 0, octet 4096 is 1. Neighbouring blocks that were swapped or lost
        // therefore show.
        data[i] = static_cast<char>(i * 7 + i / 4096);
    }
    std::string got;
    // The reader has to run before the write starts, since 3 MiB is far more than a Linux pipe
    // holds by default. It fills got by reference, so this thread must not look at got before the
    // join.
    std::thread reader([&] { got = readAll(server, data.size()); });
    size_t written = 0;
    EXPECT_EQ(ovPipeWrite(client, data.data(), data.size(), &written), OV_OK);
    EXPECT_EQ(written, data.size());
    EXPECT_EQ(ovPipeFlush(client), OV_OK);
    reader.join();
    EXPECT_TRUE(got == data);
    // A client closing is no end of file for the server: it just finds nothing.
    ovPipeClose(client);
    char c;
    // Starts at 9 so that the check for 0 proves the read stores a count even when it times out.
    size_t n = 9;
    EXPECT_EQ(ovPipeRead(server, &c, 1, &n, 20), OV_ERROR_TIMEOUT);
    EXPECT_EQ(n, 0u);
    ovPipeClose(server);
    ovPipeRemove(kName);
}

TEST_F(PipeTest, FileToPipeToFile) {
    std::string data(3 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i) {
        // The shift changes the pattern every 2048 octets: octet 0 is 0, octet 2048 is 0 ^ 1 = 1.
        data[i] = static_cast<char>(i ^ (i >> 11));
    }
    std::string in = writeFile("in.bin", data);
    std::string out = path("out.bin");
    OvHpipe server, client;
    ASSERT_EQ(ovPipeCreate(kName, &server), OV_OK);
    ASSERT_EQ(ovPipeOpen(kName, &client), OV_OK);
    int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    size_t total = 0;
    std::thread reader([&] {
        for (int i = 0; i < 10000 && total < data.size(); ++i) {
            size_t got = 0;
            ovPipeReadToFile(server, outFd, 1 << 20, &got, 100);
            total += got;
        }
    });
    int inFd = open(in.c_str(), O_RDONLY);
    uint64_t written = 0;
    EXPECT_EQ(ovPipeWriteFile(client, inFd, &written), OV_OK);
    EXPECT_EQ(written, data.size());
    EXPECT_EQ(ovPipeFlush(client), OV_OK);
    // Until the join the reader still uses outFd and total, so both the close and the comparison
    // must come after it.
    reader.join();
    close(inFd);
    close(outFd);
    EXPECT_TRUE(ovReadFile(out) == data);
    ovPipeClose(client);
    ovPipeClose(server);
}

TEST_F(PipeTest, OpenFailsWithoutPipeOrServer) {
    OvHpipe h;
    EXPECT_EQ(ovPipeOpen(kName, &h), OV_ERROR_FILE_NOT_FOUND);
    // A ".." part or a '/' would have a meaning of its own in a file path, so such names are
    // refused as invalid, not reported as missing.
    EXPECT_EQ(ovPipeOpen("\\PIPE\\..", &h), OV_ERROR_INVALID_NAME);
    EXPECT_EQ(ovPipeCreate("\\PIPE\\a/b", &h), OV_ERROR_INVALID_NAME);
    // A pipe ends with its server's close.
    OvHpipe server;
    ASSERT_EQ(ovPipeCreate(kName, &server), OV_OK);
    ovPipeClose(server);
    EXPECT_EQ(ovPipeOpen(kName, &h), OV_ERROR_FILE_NOT_FOUND);
}

TEST_F(PipeTest, CreateReplacesStaleButNotLivePipe) {
    OvHpipe first, second, again;
    ASSERT_EQ(ovPipeCreate(kName, &first), OV_OK);
    EXPECT_EQ(ovPipeCreate(kName, &second), OV_ERROR_DUPLICATE_NAME);
    ovPipeClose(first);
    // The same call that just failed now succeeds, as the only server of the name has closed.
    ASSERT_EQ(ovPipeCreate(kName, &again), OV_OK);
    OvHpipe client;
    EXPECT_EQ(ovPipeOpen(kName, &client), OV_OK);
    ovPipeClose(client);
    ovPipeClose(again);
}

TEST_F(PipeTest, WriteAndFlushReportBrokenPipeWithoutSignal) {
    // The default action of SIGPIPE would end the test program.
    struct sigaction dfl = {}, old = {};
    // An ignored SIGPIPE may be inherited from whatever started the test, and would hide a signal
    // that the write raises.
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, &old);
    OvHpipe server, client;
    ASSERT_EQ(ovPipeCreate(kName, &server), OV_OK);
    ASSERT_EQ(ovPipeOpen(kName, &client), OV_OK);
    ASSERT_EQ(ovPipeWrite(client, "abc", 3, nullptr), OV_OK);
    ovPipeClose(server);  // the reader goes with data still in the pipe
    EXPECT_EQ(ovPipeFlush(client), OV_ERROR_BROKEN_PIPE);
    size_t written = 9;
    EXPECT_EQ(ovPipeWrite(client, "def", 3, &written), OV_ERROR_BROKEN_PIPE);
    EXPECT_EQ(written, 0u);
    // A SIGPIPE that was blocked during the write would not end the program but stay pending, so
    // the pending set is checked as well.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    ovPipeClose(client);
    sigaction(SIGPIPE, &old, nullptr);
}

TEST_F(PipeTest, FlushWaitsForTheReaderAndGivesUpOnAStalledOne) {
    OvHpipe server, client;
    ASSERT_EQ(ovPipeCreate(kName, &server), OV_OK);
    ASSERT_EQ(ovPipeOpen(kName, &client), OV_OK);
    ASSERT_EQ(ovPipeWrite(client, "0123456789", 10, nullptr), OV_OK);
    std::atomic<bool> flushed{false};
    std::thread reader([&] {
        // The flush must still be waiting while the data lies in the pipe.
        usleep(100 * 1000);
        // flushed is set right after ovPipeFlush returns, so a flush that did not wait would have
        // set it during the 100 ms sleep.
        EXPECT_FALSE(flushed.load());
        char buf[16];
        size_t n = 0;
        ovPipeRead(server, buf, sizeof buf, &n, 1000);
        EXPECT_EQ(n, 10u);
    });
    EXPECT_EQ(ovPipeFlush(client), OV_OK);
    flushed = true;
    reader.join();
    size_t pending = 1;
    EXPECT_EQ(ovPipePending(client, &pending), OV_OK);
    EXPECT_EQ(pending, 0u);

    // A reader that takes nothing: the stall time-out, scaled down.
    setenv("ORVANE_TIME_SCALE", "300", 1);
    // The reader thread has ended but the server handle is still open, so the flush must report a
    // time-out and not a broken pipe.
    ASSERT_EQ(ovPipeWrite(client, "x", 1, nullptr), OV_OK);
    EXPECT_EQ(ovPipeFlush(client), OV_ERROR_TIMEOUT);
    // The environment belongs to the whole process, so a scale left set would shorten the waits of
    // later tests.
    unsetenv("ORVANE_TIME_SCALE");
    ovPipeClose(client);
    ovPipeClose(server);
}

TEST_F(PipeTest, FlushOfAFileCommitsIt) {
    std::string file = writeFile("port.out", "");
    int fd = open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // The pipe calls also take a plain file descriptor from open(), and ovPipeClose then ends it
    // in place of close().
    EXPECT_EQ(ovPipeWrite(fd, "data", 4, nullptr), OV_OK);
    EXPECT_EQ(ovPipeFlush(fd), OV_OK);
    EXPECT_EQ(ovPipeClose(fd), OV_OK);
    EXPECT_EQ(ovReadFile(file), "data");
    EXPECT_EQ(ovPipeFlush(OV_PIPE_NONE), OV_ERROR_INVALID_HANDLE);
}
}  // namespace
