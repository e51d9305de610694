// The kit's Debian package, made from this build directory with cpack: its
// control data and contents, programs run from the unpacked tree (finding
// the kit's libraries through their run path, not the build's), the systemd
// units checked by systemd-analyze, each daemon started with its unit's own
// command line and stopped with the unit's signal, and lintian's verdict.
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "ovtest.h"

namespace fs = std::filesystem;

namespace {

// The package as made for the tests: by the CTest fixture (this program run
// with --make-package DIR, the cases then told DIR by OV_PACKAGE_DIR), or by
// the program itself into a scratch directory when run on its own.
struct Built {
    bool tried = false;
    bool own = false;     // made by this process into a scratch directory
    std::string dir;      // directory holding all below
    std::string deb;      // the package file (out/*.deb)
    std::string root;     // its unpacked tree (root/)
    std::string failure;  // why it could not be had ("" when it is there)
};
Built g_pkg;

bool haveTool(const char *name) {
    return ovRun({"sh", "-c", std::string("command -v ") + name}).exitCode == 0;
}

// The package file cpack made in dir/out ("" when there is none).
std::string debIn(const std::string &dir) {
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(dir + "/out", ec)) {
        if (e.path().extension() == ".deb") {
            return e.path().string();
        }
    }
    return "";
}

// Makes the package of this build into dir/out and unpacks it into dir/root;
// the failure, or "".
std::string makePackage(const std::string &dir) {
    OvRunResult r = ovRun({"cpack", "--config", std::string(OV_BUILD_DIR) + "/CPackConfig.cmake", "-G", "DEB",
                           "-B", dir + "/out"},
                          "", {}, 280);
    if (r.exitCode != 0) {
        return "cpack failed: " + r.out + r.err;
    }
    std::string deb = debIn(dir);
    if (deb.empty()) {
        return "cpack made no .deb: " + r.out;
    }
    r = ovRun({"dpkg-deb", "-x", deb, dir + "/root"});
    return r.exitCode == 0 ? "" : "dpkg-deb -x failed: " + r.err;
}

void buildPackage() {
    if (g_pkg.tried) {
        return;
    }
    g_pkg.tried = true;
    const char *shared = getenv("OV_PACKAGE_DIR");
    if (shared != nullptr && shared[0] != '\0') {
        g_pkg.dir = shared;
    } else {
        char tmpl[] = "/tmp/ovpkg-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) {
            g_pkg.failure = "no scratch directory";
            return;
        }
        g_pkg.dir = tmpl;
        g_pkg.own = true;
        g_pkg.failure = makePackage(g_pkg.dir);
        if (!g_pkg.failure.empty()) {
            return;
        }
    }
    g_pkg.deb = debIn(g_pkg.dir);
    g_pkg.root = g_pkg.dir + "/root";
    if (g_pkg.deb.empty() || !fs::is_directory(g_pkg.root)) {
        g_pkg.failure = "no package made in " + g_pkg.dir + " (the package_test_make fixture makes it)";
    }
}

long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Collects pid within timeoutMs: its exit code, 128+signal, or -1 when it
// still runs (then it is killed and collected).
int waitExit(pid_t pid, int timeoutMs) {
    long long end = nowMs() + timeoutMs;
    int status = 0;
    while (nowMs() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

bool waitFile(const std::string &path, int timeoutMs) {
    long long end = nowMs() + timeoutMs;
    while (nowMs() < end) {
        if (access(path.c_str(), F_OK) == 0) {
            return true;
        }
        usleep(20000);
    }
    return false;
}

// The [Service] settings of a unit file: every key with its values in order.
std::map<std::string, std::vector<std::string>> serviceSettings(const std::string &text) {
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line[0] == ';') {
            continue;
        }
        if (line[0] == '[') {
            section = line;
            continue;
        }
        size_t eq = line.find('=');
        if (section == "[Service]" && eq != std::string::npos) {
            out[line.substr(0, eq)].push_back(line.substr(eq + 1));
        }
    }
    return out;
}

// Splits a command line as systemd does for ExecStart: words separated by
// blanks, quotes group, C escapes (\\ \" \' \t \n) and the specifiers %i, %I
// (the instance) and %% are resolved; a leading "-", "@", ":", "+" or "!"
// is dropped.
std::vector<std::string> commandWords(std::string line, const std::string &instance) {
    while (!line.empty() && strchr("-@:+!", line[0]) != nullptr) {
        line.erase(0, 1);
    }
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quote == 0 && (c == ' ' || c == '\t')) {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
            continue;
        }
        inWord = true;
        if (c == quote) {
            quote = 0;
        } else if (quote == 0 && (c == '"' || c == '\'')) {
            quote = c;
        } else if (c == '\\' && i + 1 < line.size()) {
            char n = line[++i];
            word += n == 't' ? '\t' : n == 'n' ? '\n' : n;
        } else if (c == '%' && i + 1 < line.size()) {
            char n = line[++i];
            word += (n == 'i' || n == 'I') ? instance : std::string(1, n);
        } else {
            word += c;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

class PackageTest : public OvTempEnv {
protected:
    void SetUp() override {
        OvTempEnv::SetUp();
        OV_REQUIRE(haveTool("cpack") && haveTool("dpkg-deb"), "cpack and dpkg-deb (cmake, dpkg)");
        buildPackage();
        ASSERT_EQ(g_pkg.failure, "");
    }
    static void TearDownTestSuite() {
        if (g_pkg.own && getenv("OVTEST_KEEP") == nullptr) {
            std::error_code ec;
            fs::remove_all(g_pkg.dir, ec);
        }
    }
    std::string inTree(const std::string &rel) const { return g_pkg.root + "/" + rel; }
    std::string unitDir() const { return inTree("usr/lib/systemd/system"); }
    // A path of the installed system as a test sees it: /usr from the
    // unpacked tree (shared by the tests, which only read it), /etc from the
    // test's own scratch directory.
    std::string mapped(const std::string &p) const {
        if (p.rfind("/usr/", 0) == 0) {
            return g_pkg.root + p;
        }
        if (p.rfind("/etc/", 0) == 0) {
            return path("sysroot") + p;
        }
        return p;
    }
    // Runs a program of the tree with no library path of the build's.
    OvRunResult runTree(std::vector<std::string> argv, std::vector<std::string> env = {}) const {
        argv[0] = inTree("usr/bin/" + argv[0]);
        env.push_back("LD_LIBRARY_PATH");
        return ovRun(argv, "", env, 30);
    }
};

TEST_F(PackageTest, ControlDataNamesThePackageAndItsDependencies) {
    OvRunResult r = ovRun({"dpkg-deb", "-f", g_pkg.deb, "Package", "Architecture", "Depends", "Recommends",
                           "Maintainer", "Section", "Description"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Package: orvane-kit"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Maintainer: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Description: "), std::string::npos) << r.out;
    // The system libraries the kit links, found by dpkg-shlibdeps.
    for (const char *dep : {"libc6", "libstdc++6", "libsqlite3-0", "libfltk1.3", "libx11-6"}) {
        EXPECT_NE(r.out.find(dep), std::string::npos) << dep << " missing from\n" << r.out;
    }
    // The programs the launchers start: telnet (HOSTTERM.EXE), c3270 or
    // x3270 (BLOCKTERM.EXE, BLOCKTERMW.EXE) and xterm (HOSTTERMW.EXE).
    EXPECT_NE(r.out.find("\nRecommends: telnet, c3270 | x3270, xterm\n"), std::string::npos) << r.out;
    r = ovRun({"dpkg-deb", "-I", g_pkg.deb});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("triggers"), std::string::npos) << "no ldconfig trigger\n" << r.out;
}

TEST_F(PackageTest, ContentsLieBelowUsrWithEveryPart) {
    OvRunResult r = ovRun({"dpkg-deb", "-c", g_pkg.deb});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> paths;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        size_t at = line.find(" ./");
        if (at != std::string::npos) {
            paths.push_back(line.substr(at + 1));
        }
    }
    for (const std::string &p : paths) {
        EXPECT_TRUE(p == "./" || p.rfind("./usr/", 0) == 0) << "outside /usr: " << p;
        EXPECT_EQ(p.find("/usr/local"), std::string::npos) << p;
        // The kit's headers keep to a directory of their own.
        if (p.rfind("./usr/include/", 0) == 0 && p != "./usr/include/") {
            EXPECT_EQ(p.rfind("./usr/include/orvane/", 0), 0u) << "header outside /usr/include/orvane: " << p;
        }
    }
    const char *const want[] = {
        // programs and daemons
        "usr/bin/confview", "usr/bin/linetalk", "usr/bin/portkeep", "usr/bin/mibscan", "usr/bin/orvane-profile",
        "usr/bin/orvane-spooler", "usr/bin/dkshell", "usr/bin/reqrelayd", "usr/bin/jobrelayd", "usr/bin/slipd",
        "usr/bin/HOSTTERM.EXE", "usr/bin/HOSTTERMW.EXE", "usr/bin/BLOCKTERM.EXE", "usr/bin/BLOCKTERMW.EXE",
        "usr/bin/lpdconfig", "usr/bin/dpiagent", "usr/bin/dpi_example_subagent",
        // libraries and headers
        "usr/lib/libagentlib.so", "usr/lib/libspoolbridge.so", "usr/lib/libhostlink.so",
        "usr/lib/libblocklink.so", "usr/lib/liborvane_window.so", "usr/lib/liborvane_render_x11.so",
        "usr/include/orvane/agentlib.h", "usr/include/orvane/hostlink.h", "usr/include/orvane/blocklink.h",
        "usr/include/orvane/spooler.h", "usr/include/orvane/window.h", "usr/include/orvane/dkprogram.h",
        // manual pages, help libraries, samples, units, Debian's documents
        "usr/share/man/man1/confview.1.gz", "usr/share/man/man1/mibscan.1.gz", "usr/share/man/man8/jobrelayd.8.gz",
        "usr/share/orvane/SPOOLBRIDGE.HLP", "usr/share/orvane/HOSTLINK.HLP", "usr/share/orvane/BLOCKLINK.HLP",
        "usr/share/orvane/slip.cfg", "usr/share/orvane/examples/telnet-settings.txt",
        "usr/lib/systemd/system/reqrelayd.service",
        "usr/lib/systemd/system/jobrelayd@.service", "usr/lib/systemd/system/slipd.service",
        "usr/share/doc/orvane-kit/copyright", "usr/share/doc/orvane-kit/changelog.gz",
    };
    for (const char *w : want) {
        EXPECT_NE(std::find(paths.begin(), paths.end(), std::string("./") + w), paths.end()) << "missing " << w;
    }
}

// Each installed header compiles on its own against the installed headers
// alone, as a program built on the kit includes it.
TEST_F(PackageTest, InstalledHeadersCompileOnTheirOwn) {
    OV_REQUIRE(haveTool("c++"), "c++ (g++)");
    int headers = 0;
    for (const auto &e : fs::directory_iterator(inTree("usr/include/orvane"))) {
        ++headers;
        std::string name = e.path().filename().string();
        OvRunResult r = ovRun({"c++", "-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-I", inTree("usr/include"),
                               "-x", "c++", "-"},
                              "#include <orvane/" + name + ">\n", {}, 60);
        EXPECT_EQ(r.exitCode, 0) << name << ":\n" << r.err;
    }
    EXPECT_GT(headers, 10);
}

// Every program and library of the tree resolves the kit's libraries inside
// the tree and every other one on the system.
TEST_F(PackageTest, BinariesFindTheirLibrariesInTheTree) {
    OV_REQUIRE(haveTool("ldd"), "ldd (libc-bin)");
    int checked = 0;
    for (const char *dir : {"usr/bin", "usr/lib"}) {
        for (const auto &e : fs::directory_iterator(inTree(dir))) {
            if (!e.is_regular_file()) {
                continue;
            }
            OvRunResult r = ovRun({"ldd", e.path().string()}, "", {"LD_LIBRARY_PATH"});
            if (r.out.find("not a dynamic executable") != std::string::npos) {
                continue;
            }
            ++checked;
            EXPECT_EQ(r.out.find("not found"), std::string::npos) << e.path() << "\n" << r.out;
            std::istringstream in(r.out);
            std::string line;
            while (std::getline(in, line)) {
                bool kitLib = line.find("liborvane_") != std::string::npos ||
                              line.find("libspoolbridge") != std::string::npos ||
                              line.find("libagentlib") != std::string::npos ||
                              line.find("libhostlink") != std::string::npos;
                if (kitLib) {
                    EXPECT_NE(line.find(g_pkg.root), std::string::npos) << e.path() << ": " << line;
                }
            }
        }
    }
    EXPECT_GT(checked, 10);
}

TEST_F(PackageTest, ProgramsRunFromTheTree) {
    OvRunResult r = runTree({"confview", inTree("usr/share/orvane/slip.cfg")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("sl0"), std::string::npos) << r.out;

    r = runTree({"orvane-profile", "set", "PKGTEST", "KEY", "value"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = runTree({"orvane-profile", "get", "PKGTEST", "KEY"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("value"), std::string::npos) << r.out;

    // The port driver and the class library are found beside the programs.
    r = runTree({"orvane-spooler", "install", "\\PIPE\\LPD0"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    r = runTree({"orvane-spooler", "list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("LPD0"), std::string::npos) << r.out;
    r = runTree({"dkshell", "register", "Telnet", "HOSTLINK"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    r = runTree({"dkshell", "create", "Telnet", "Package host"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

// Every program of the package has its manual page, which tells its exit
// status and the environment it reads.
TEST_F(PackageTest, EveryProgramHasAManualPage) {
    for (const auto &e : fs::directory_iterator(inTree("usr/bin"))) {
        std::string name = e.path().filename().string();
        std::string page;
        for (const char *section : {"1", "8"}) {
            std::string p = inTree("usr/share/man/man" + std::string(section) + "/" + name + "." + section + ".gz");
            if (access(p.c_str(), F_OK) == 0) {
                page = p;
            }
        }
        if (page.empty()) {
            ADD_FAILURE() << "no manual page for " << name;
            continue;
        }
        std::string text = ovRun({"zcat", page}).out;
        for (const char *heading : {"EXIT STATUS", "ENVIRONMENT"}) {
            bool found = text.find(std::string(".SH ") + heading) != std::string::npos ||
                         text.find(std::string(".SH \"") + heading + "\"") != std::string::npos;
            EXPECT_TRUE(found) << page << " has no " << heading << " section";
        }
    }
}

// Every manual page opens with one form of title line:
// .TH NAME SECTION "DATE" "Orvane network kit" "MANUAL TITLE", the section
// that of its directory and file name, the manual title that of the section.
TEST_F(PackageTest, ManualPagesShareOneTitleLineForm) {
    const std::map<std::string, std::string> manual = {
        {"1", "User Commands"}, {"3", "Library Functions"}, {"8", "System Administration"}};
    int pages = 0;
    for (const auto &dir : fs::directory_iterator(inTree("usr/share/man"))) {
        std::string section = dir.path().filename().string().substr(3);  // man1 -> 1
        ASSERT_EQ(manual.count(section), 1u) << "no manual title known for section " << section;
        for (const auto &e : fs::directory_iterator(dir.path())) {
            ++pages;
            std::string name = e.path().filename().string();
            SCOPED_TRACE(name);
            EXPECT_TRUE(name.ends_with("." + section + ".gz")) << "not ." << section << ".gz";
            std::istringstream in(ovRun({"zcat", e.path().string()}).out);
            std::string line;
            while (std::getline(in, line) && line.rfind(".TH ", 0) != 0) {
            }
            // The line as it must be, from its own name and date.
            std::istringstream words(line);
            std::string th, title, date;
            words >> th >> title;
            size_t open = line.find('"');
            size_t close = open == std::string::npos ? open : line.find('"', open + 1);
            if (close != std::string::npos) {
                date = line.substr(open + 1, close - open - 1);
            }
            EXPECT_NE(date, "") << line;
            EXPECT_EQ(line, ".TH " + title + " " + section + " \"" + date + "\" \"Orvane network kit\" \"" +
                                manual.at(section) + "\"");
        }
    }
    EXPECT_GT(pages, 10);
}

// The help libraries are found below the package's prefix: pressing F1 in
// a dialog shows its panel, where a missing library would add a message box
// the script has no section for.
TEST_F(PackageTest, HelpLibrariesAreFoundUnderThePrefix) {
    OvRunResult r = runTree({"orvane-spooler", "install", "\\PIPE\\LPD0"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::string script = writeFile("f1.script", "dialog 257\nkey f1\nclick 2\n");
    r = runTree({"orvane-spooler", "settings", "\\PIPE\\LPD0"}, {"ORVANE_USER_SCRIPT=" + script, "ORVANE_HELP"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("f1.script"), std::string::npos) << r.err;  // the script's messages name it
}

TEST_F(PackageTest, SystemdAcceptsEveryUnit) {
    OV_REQUIRE(haveTool("systemd-analyze"), "systemd-analyze (systemd)");
    // systemd-analyze verifies units below a root that holds the targets they
    // are ordered against; the kit's programs come from the tree.
    std::string root = path("sdroot");
    fs::create_directories(root + "/usr/lib/systemd/system");
    fs::create_directories(root + "/usr/bin");
    for (const auto &e : fs::directory_iterator("/usr/lib/systemd/system")) {
        if (e.path().extension() == ".target") {
            fs::copy(e.path(), root + "/usr/lib/systemd/system/", fs::copy_options::skip_existing);
        }
    }
    auto opts = fs::copy_options::overwrite_existing | fs::copy_options::recursive;
    fs::copy(unitDir(), root + "/usr/lib/systemd/system", opts);
    fs::copy(inTree("usr/bin"), root + "/usr/bin", opts);
    // Each unit's Documentation= page is looked up among the package's own.
    OV_REQUIRE(haveTool("man"), "man (man-db)");
    OvRunResult r = ovRun({"systemd-analyze", "verify", "--man=yes", "--root=" + root, "reqrelayd.service",
                           "jobrelayd@LPD0.service", "slipd.service"},
                          "", {"MANPATH=" + inTree("usr/share/man")}, 60);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // A setting systemd does not understand is only a warning: none may come.
    EXPECT_EQ(r.err, "");
}

struct DaemonCase {
    const char *unit;                    // file in the unit directory
    std::vector<const char *> instances; // of a template, run at once; {""} for a plain unit
    const char *ready;                   // object file in the runtime directory once it runs
                                         // (%s: the instance in lower case)
};
const DaemonCase kDaemons[] = {
    {"reqrelayd.service", {""}, "mtx.!sem!snmp!req"},
    // Two ports' daemons side by side, as two instances of the template run.
    {"jobrelayd@.service", {"LPD0", "LPD1"}, "pipe.!pipe!%s"},
    {"slipd.service", {""}, "sem.!sem32!slip!monitor"},
};

TEST_F(PackageTest, EachDaemonRunsWithItsUnitsCommandLineAndStopsOnItsSignal) {
    // slipd's configuration, as an administrator would put it in /etc/orvane,
    // its COM ports on a pseudo-terminal.
    fs::create_directories(mapped("/etc/orvane"));
    fs::copy_file(inTree("usr/share/orvane/slip.cfg"), mapped("/etc/orvane/slip.cfg"),
                  fs::copy_options::overwrite_existing);
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    std::string line = ttyname(slave);
    for (const DaemonCase &d : kDaemons) {
        SCOPED_TRACE(d.unit);
        auto s = serviceSettings(ovReadFile(unitDir() + "/" + d.unit));
        ASSERT_EQ(s["ExecStart"].size(), 1u);
        EXPECT_EQ(s["Restart"], std::vector<std::string>{"on-failure"});
        std::string stopSignal = s["KillSignal"].empty() ? "SIGTERM" : s["KillSignal"].back();
        EXPECT_EQ(stopSignal, "SIGTERM");
        std::vector<std::string> env = {"LD_LIBRARY_PATH", "ORVANE_COM1=" + line, "ORVANE_COM2=" + line};
        for (const std::string &e : s["Environment"]) {
            env.push_back(e);
        }
        std::vector<pid_t> pids;
        std::vector<std::string> readies;
        for (const char *instance : d.instances) {
            std::vector<std::string> argv = commandWords(s["ExecStart"][0], instance);
            ASSERT_FALSE(argv.empty());
            EXPECT_EQ(argv[0].rfind("/usr/bin/", 0), 0u) << argv[0];
            for (std::string &a : argv) {
                a = mapped(a);
            }
            std::string lower = instance;
            for (char &c : lower) {
                c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            }
            char ready[256];
            snprintf(ready, sizeof ready, d.ready, lower.c_str());
            readies.push_back(path("run") + "/" + ready);
            pid_t pid = ovSpawn(argv, env);
            ASSERT_GT(pid, 0);
            pids.push_back(pid);
            EXPECT_TRUE(waitFile(readies.back(), 10000)) << "no " << readies.back() << " from " << argv[0];
        }
        for (pid_t pid : pids) {
            kill(pid, SIGTERM);
        }
        for (size_t i = 0; i < pids.size(); ++i) {
            EXPECT_EQ(waitExit(pids[i], 10000), 0) << d.instances[i] << " did not stop cleanly";
            EXPECT_NE(access(readies[i].c_str(), F_OK), 0) << readies[i] << " left behind";
        }
        // A clean stop removes every object the daemons made.
        std::string left;
        for (const auto &e : fs::directory_iterator(path("run"))) {
            left += e.path().filename().string() + " ";
        }
        EXPECT_EQ(left, "");
    }
    close(master);
    close(slave);
}

// apt resolves the package's dependencies from the system's archive, as
// `apt-get install ./FILE.deb` does on a fresh machine (simulated: nothing
// is installed here).
TEST_F(PackageTest, AptCanInstallIt) {
    OV_REQUIRE(haveTool("apt-get"), "apt-get");
    OvRunResult r = ovRun({"apt-get", "install", "-s", "-q", "--no-install-recommends", g_pkg.deb}, "", {}, 120);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Inst orvane-kit"), std::string::npos) << r.out;
}

TEST_F(PackageTest, LintianFindsNoError) {
    OV_REQUIRE(haveTool("lintian"), "lintian");
    OvRunResult r = ovRun({"lintian", "--tag-display-limit", "0", g_pkg.deb}, "", {}, 240);
    std::istringstream in(r.out + r.err);
    std::string line, errors;
    while (std::getline(in, line)) {
        if (line.rfind("E: ", 0) == 0) {
            errors += line + "\n";
        }
    }
    EXPECT_EQ(errors, "");
}

}  // namespace

int main(int argc, char **argv) {
    // The CTest fixture: the package made once for all the cases.
    if (argc == 3 && strcmp(argv[1], "--make-package") == 0) {
        std::error_code ec;
        fs::remove_all(argv[2], ec);
        fs::create_directories(argv[2]);
        std::string failure = makePackage(argv[2]);
        if (!failure.empty()) {
            fprintf(stderr, "package_test: %s\n", failure.c_str());
            return 1;
        }
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
