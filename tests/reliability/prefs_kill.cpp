// Kills a process that keeps saving preferences, at random moments, and checks after every kill that
// the file is intact and that no acknowledged (saved) write was lost.
//
//   prefs_kill [--kills N] [--seed S]
//
// A child process opens the store in a temporary folder and loops: counter = n, note = n % 257 characters,
// Save(), then reports n on a pipe. The parent reads the reports, waits a random number of them plus
// 0-20 ms, SIGKILLs the child, then checks the file with sqlite3's integrity_check, reopens the store and
// checks counter >= the last reported n (and that counter and note come from the same save). The next
// child continues from the stored counter. Prints one line:
//   kills: N, lost acknowledged writes: L, corrupt stores: C
// and exits non-zero when L or C is not zero or a round could not run.
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNoteModulo = 257;
constexpr int kAckTimeoutMs = 10000;

[[noreturn]] void RunChild(const std::string& dir, int ackFd) {
    engine::PrefsStore store;
    if (!store.Open(dir)) _exit(2);
    int n = store.GetInt("counter", 0);
    for (;;) {
        ++n;
        store.SetInt("counter", n);
        store.SetString("note", std::string(static_cast<size_t>(n % kNoteModulo), 'n'));
        if (!store.Save()) _exit(3);
        if (write(ackFd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(4);
    }
}

// Reads whole acknowledgements from the pipe; keeps partial bytes for the next read.
class AckReader {
  public:
    explicit AckReader(int fd) : fd_(fd) {}

    // Waits up to timeoutMs for one more acknowledgement. False on end of pipe or timeout.
    bool Next(int timeoutMs, int& value) {
        while (used_ < sizeof(int)) {
            pollfd p{fd_, POLLIN, 0};
            const int ready = poll(&p, 1, timeoutMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            const ssize_t got = read(fd_, buf_ + used_, sizeof buf_ - used_);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            used_ += static_cast<size_t>(got);
        }
        std::memcpy(&value, buf_, sizeof value);
        std::memmove(buf_, buf_ + sizeof value, used_ - sizeof value);
        used_ -= sizeof value;
        return true;
    }

  private:
    int fd_;
    char buf_[4096];
    size_t used_ = 0;
};

std::string IntegrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    std::string verdict;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        verdict = std::string("cannot open: ") + sqlite3_errmsg(db);
    } else {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK) {
            verdict = sqlite3_errmsg(db);
        } else {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(stmt, 0);
                if (!verdict.empty()) verdict += "; ";
                verdict += text ? reinterpret_cast<const char*>(text) : "";
            }
            if (verdict.empty()) verdict = sqlite3_errmsg(db);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return verdict;
}

}  // namespace

int main(int argc, char** argv) {
    int kills = 200;
    std::uint64_t seed = std::random_device{}();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--kills" && i + 1 < argc) {
            kills = std::atoi(argv[++i]);
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: %s [--kills N] [--seed S]\n", argv[0]);
            return 2;
        }
    }
    engine::Debug::SetConsoleEnabled(false);  // stdout carries only the figure line
    signal(SIGPIPE, SIG_IGN);

    std::string pattern = (fs::temp_directory_path() / "prefs_kill_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string dir = pattern;
    const std::string dbPath = (fs::path(dir) / engine::PrefsStore::kFileName).string();

    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> acksBeforeKill(0, 50);
    std::uniform_int_distribution<int> delayUs(0, 20000);

    int done = 0, lost = 0, corrupt = 0, failed = 0;
    int lastAck = 0;  // the highest value a child reported as saved
    for (int round = 0; round < kills; ++round) {
        int fds[2];
        if (pipe(fds) != 0) {
            std::perror("pipe");
            ++failed;
            break;
        }
        const pid_t child = fork();
        if (child < 0) {
            std::perror("fork");
            ++failed;
            break;
        }
        if (child == 0) {
            close(fds[0]);
            RunChild(dir, fds[1]);
        }
        close(fds[1]);

        AckReader acks(fds[0]);
        int value = 0;
        bool childAlive = true;
        for (int wanted = acksBeforeKill(rng); wanted > 0; --wanted) {
            if (!acks.Next(kAckTimeoutMs, value)) {
                childAlive = false;
                break;
            }
            lastAck = value;
        }
        if (childAlive) std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        while (acks.Next(0, value)) lastAck = value;  // reports written before the kill landed
        close(fds[0]);

        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            std::fprintf(stderr, "round %d: the child ended by itself (status %d)\n", round, status);
            ++failed;
            continue;
        }
        ++done;

        bool bad = false;
        if (fs::exists(dbPath)) {
            const std::string verdict = IntegrityCheck(dbPath);
            if (verdict != "ok") {
                std::fprintf(stderr, "round %d: integrity_check: %s\n", round, verdict.c_str());
                bad = true;
            }
        }
        engine::LogCapture log;
        engine::PrefsStore store;
        if (!store.Open(dir)) bad = true;
        const int stored = store.GetInt("counter", 0);
        const std::string note = store.GetString("note");
        for (const auto& line : log.Lines()) {
            std::fprintf(stderr, "round %d: store %s: %s\n", round, engine::LogLevelName(line.level),
                         line.text.c_str());
            bad = true;
        }
        if (stored > lastAck + 1) {  // a child saves at most one value beyond its last report
            std::fprintf(stderr, "round %d: stored %d but the last report was %d\n", round, stored, lastAck);
            bad = true;
        }
        if (note.size() != static_cast<size_t>(stored % kNoteModulo)) {
            std::fprintf(stderr,
                         "round %d: counter %d and note of %zu characters come from different saves\n", round,
                         stored, note.size());
            bad = true;
        }
        if (stored < lastAck) {
            std::fprintf(stderr, "round %d: acknowledged %d but stored %d\n", round, lastAck, stored);
            ++lost;
        }
        if (bad) ++corrupt;
        store.Close();
        lastAck = stored;  // the next child continues from what is stored
    }

    std::printf("kills: %d, lost acknowledged writes: %d, corrupt stores: %d\n", done, lost, corrupt);
    const bool ok = lost == 0 && corrupt == 0 && failed == 0 && done == kills;
    if (ok) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    } else {
        std::fprintf(stderr, "seed %llu (rerun with --seed %llu); files kept in %s\n",
                     static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed),
                     dir.c_str());
    }
    return ok ? 0 : 1;
}
