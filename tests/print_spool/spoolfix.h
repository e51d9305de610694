// Fixture of the print tests: a scratch environment with the driver loaded
// through the spooler library, the scripted user recording every dialog,
// and the real peers started on demand: jobrelayd and a private LPD server.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "lpdport.h"
#include "orvane/spooler.h"
#include "orvane/window.h"
#include "ovtest.h"

// A dialog as the scripted user saw it when it opened.
struct SeenDialog {
    uint32_t templateId;
    std::string title;
    std::string text;   // error dialog: its message editor
};

class SpoolFixture : public OvTempEnv {
protected:
    void SetUp() override;
    void TearDown() override;

    // jobrelayd serving the ports (default \PIPE\LPD0); its pid.
    pid_t startDaemon(const std::vector<std::string> &ports = {});
    // Ends the daemon with sig and waits for it (5 s, then SIGKILL); its
    // wait status, -1 when none ran.
    int stopDaemon(int sig);
    // Waits for a child to end (timeoutMs at most, then SIGKILL) and gives
    // its raw wait status in *status; false when it had to be killed.
    static bool reap(pid_t pid, int timeoutMs, int *status);
    // The private LPD server on a free loopback port with the queues (default
    // lp); its port.
    int startLpd(const std::vector<std::string> &queues = {});
    // Installs the port and stores its settings.
    void installPort(const char *port, const char *server, const char *printer, uint32_t flags = 0,
                     const char *control = nullptr);
    std::string lpdAddress() const { return "127.0.0.1:" + std::to_string(lpdPort_); }
    // Files of an LPD queue's spool whose names start with prefix.
    std::vector<std::string> spoolFiles(const std::string &prefix, const std::string &queue = "lp") const;
    // The same once there are count of them (lpd files a job after the
    // connection ends), or what there is after 10 s.
    std::vector<std::string> awaitSpool(const std::string &prefix, size_t count, const std::string &queue = "lp") const;
    // A spool file's text once it holds needle (lpd writes its job record
    // in steps), or what it holds after 10 s.
    static std::string awaitText(const std::string &file, const std::string &needle);

    // What the person does when a dialog opens; default: cancel it.
    std::function<void(OvHwnd)> onError;
    std::function<void(OvHwnd)> onSettings;
    std::vector<SeenDialog> seen;

    OvSplDriver drv{};
    pid_t daemon_ = -1;
    int lpdPort_ = 0;
private:
    static void script(OvHwnd frame, void *ctx);
};

// A loopback TCP port nobody listens on at the moment.
int freePort();
