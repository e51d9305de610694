// lpdconfig: stores a port's LPD settings from the command line, through the
// port settings store, without a dialog.
//
//   lpdconfig PORT key=value...
//
// Keys not named keep what is stored; an empty value removes a text. The
// whole line is checked before the store is touched, so a refused line
// stores nothing.
// Exit codes: 0 stored; 1 the port is not installed, or the settings could
// not be read or stored; 2 bad command line.
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "lpdport.h"
#include "orvane/cli.h"
#include "orvane/names.h"
#include "orvane/profile.h"

namespace {
const char kName[] = "lpdconfig";
const char kUsage[] =
    "usage: lpdconfig PORT key=value...\n"
    "keys: server printer source user mailto class filter\n"
    "      flags (a number: 0x01 mail, 0x02 banner, 0x04 0x08 0x10 parameters,\n"
    "             0x20 show the settings at every job, 0x40 filter)\n"
    "      control sprefix qprefix nprefix (\\n in control is a line end)\n"
    "An empty value removes a text; keys not named keep their stored values.\n";

enum { EXIT_STORED = 0, EXIT_FAILED = 1 };

enum KeyKind { KEY_FIELD, KEY_FLAGS, KEY_TEXT };

// The four texts in the order LpdSetPort takes them.
enum { TEXT_CONTROL, TEXT_SPREFIX, TEXT_QPREFIX, TEXT_NPREFIX, TEXT_COUNT };

// One key of the command line: a fixed field of the record (offset, size
// with its NUL), the flags, or one of the four texts.
struct KeyRule {
    const char *key;
    KeyKind kind;
    size_t offset;
    size_t size;
    int text;
};

const KeyRule kKeys[] = {
    {"server", KEY_FIELD, offsetof(LPDPORT, Server), LPD_SERVER_SIZE, 0},
    {"printer", KEY_FIELD, offsetof(LPDPORT, Printer), LPD_PRINTER_SIZE, 0},
    {"source", KEY_FIELD, offsetof(LPDPORT, Source), LPD_SOURCE_SIZE, 0},
    {"user", KEY_FIELD, offsetof(LPDPORT, User), LPD_USER_SIZE, 0},
    {"mailto", KEY_FIELD, offsetof(LPDPORT, MailTo), LPD_MAILTO_SIZE, 0},
    {"class", KEY_FIELD, offsetof(LPDPORT, Class), LPD_CLASS_SIZE, 0},
    {"filter", KEY_FIELD, offsetof(LPDPORT, DataFilter), LPD_DATAFILTER_SIZE, 0},
    {"flags", KEY_FLAGS, 0, 0, 0},
    {"control", KEY_TEXT, 0, 0, TEXT_CONTROL},
    {"sprefix", KEY_TEXT, 0, 0, TEXT_SPREFIX},
    {"qprefix", KEY_TEXT, 0, 0, TEXT_QPREFIX},
    {"nprefix", KEY_TEXT, 0, 0, TEXT_NPREFIX},
};

char *LPDPORT::*const kTextFields[TEXT_COUNT] = {
    &LPDPORT::ControlFile,
    &LPDPORT::SpoolerParamPrefix,
    &LPDPORT::QueueParamPrefix,
    &LPDPORT::NetworkParamPrefix,
};

// The rule of "key=value" and where its value starts; null when the
// argument has no '=' or names no key.
const KeyRule *findRule(const char *pair, const char **value) {
    const char *eq = strchr(pair, '=');
    if (eq == nullptr) {
        return nullptr;
    }
    size_t len = static_cast<size_t>(eq - pair);
    for (const KeyRule &r : kKeys) {
        if (strlen(r.key) == len && strncmp(pair, r.key, len) == 0) {
            *value = eq + 1;
            return &r;
        }
    }
    return nullptr;
}

// A flags value: a number in C notation that fits 32 bits.
bool parseFlags(const char *text, uint32_t *out) {
    if (text[0] < '0' || text[0] > '9') {
        return false;
    }
    char *end = nullptr;
    unsigned long long v = strtoull(text, &end, 0);
    if (*end != '\0' || v > 0xFFFFFFFFull) {
        return false;
    }
    *out = static_cast<uint32_t>(v);
    return true;
}

// Checks one argument without touching the store; a usage error names it.
int checkPair(const char *pair) {
    const char *value = nullptr;
    const KeyRule *r = findRule(pair, &value);
    if (r == nullptr) {
        if (strchr(pair, '=') == nullptr) {
            return ovCliUsageError(kName, kUsage, "%s is not key=value", pair);
        }
        return ovCliUsageError(kName, kUsage, "unknown key in %s", pair);
    }
    uint32_t flags = 0;
    if (r->kind == KEY_FIELD && strlen(value) >= r->size) {
        return ovCliUsageError(kName, kUsage, "%s takes at most %zu characters", r->key, r->size - 1);
    }
    if (r->kind == KEY_FLAGS && !parseFlags(value, &flags)) {
        return ovCliUsageError(kName, kUsage, "flags must be a number of 32 bits, not %s", value);
    }
    return 0;
}

// "a\nb" on the command line becomes two lines, each ending in a line feed.
char *controlLines(const char *value) {
    size_t len = strlen(value);
    char *out = static_cast<char *>(malloc(len + 2));
    if (out == nullptr) {
        return nullptr;
    }
    size_t o = 0;
    for (size_t i = 0; i < len; ++i) {
        if (value[i] == '\\' && value[i + 1] == 'n') {
            out[o++] = '\n';
            ++i;
        } else {
            out[o++] = value[i];
        }
    }
    if (o > 0 && out[o - 1] != '\n') {
        out[o++] = '\n';
    }
    out[o] = '\0';
    return out;
}

// Texts named on the command line: given[i] set, value[i] the new text
// (null to remove it).
struct NewTexts {
    char *value[TEXT_COUNT];
    bool given[TEXT_COUNT];
};

// Puts one checked argument into the record or the new texts; false when
// memory runs out.
bool applyPair(const char *pair, PLPDPORT rec, NewTexts *texts) {
    const char *value = nullptr;
    const KeyRule *r = findRule(pair, &value);
    if (r->kind == KEY_FIELD) {
        char *field = reinterpret_cast<char *>(rec) + r->offset;
        memset(field, 0, r->size);
        memcpy(field, value, strlen(value));
        return true;
    }
    if (r->kind == KEY_FLAGS) {
        return parseFlags(value, &rec->Flags);
    }
    free(texts->value[r->text]);
    texts->value[r->text] = nullptr;
    texts->given[r->text] = true;
    if (value[0] == '\0') {
        return true;
    }
    texts->value[r->text] = r->text == TEXT_CONTROL ? controlLines(value) : strdup(value);
    return texts->value[r->text] != nullptr;
}

// "cannot read PROFILE: cause" or "cannot change PROFILE: cause".
void profileFailure(const char *what, OvRc rc) {
    char path[OV_MAX_PATH];
    ovProfileName(path, sizeof path);
    fprintf(stderr, "%s: cannot %s %s: %s\n", kName, what, path, ovErrorText(rc));
}

// Settings are kept only for installed ports: those of any other name
// would be stored where no spooler looks.
bool installed(const char *port) {
    OvRc rc = LpdPortInstalled(port);
    if (rc == OV_ERROR_FILE_NOT_FOUND) {
        fprintf(stderr, "%s: no such port: %s; install it with orvane-spooler install\n", kName, port);
    } else if (rc == OV_ERROR_INVALID_NAME) {
        fprintf(stderr, "%s: %s: port name refused (1 to %d characters)\n", kName, port, LPD_PORTNAME_MAX);
    } else if (rc != OV_OK) {
        profileFailure("read", rc);
    }
    return rc == OV_OK;
}

// Reads the port's record, applies the arguments and stores it whole.
int configure(const char *port, char **pairs, int count) {
    if (!installed(port)) {
        return EXIT_FAILED;
    }
    PLPDPORT rec = static_cast<PLPDPORT>(calloc(1, sizeof *rec));
    if (rec == nullptr) {
        fprintf(stderr, "%s: %s: %s\n", kName, port, ovErrorText(OV_ERROR_NOT_ENOUGH_MEMORY));
        return EXIT_FAILED;
    }
    OvRc rc = LpdQueryPort(port, rec);
    if (rc != OV_OK) {
        profileFailure("read", rc);
        LpdFreePort(rec);
        return EXIT_FAILED;
    }
    NewTexts texts = {};
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        ok = applyPair(pairs[i], rec, &texts);
    }
    int result = EXIT_STORED;
    if (!ok) {
        fprintf(stderr, "%s: %s: %s\n", kName, port, ovErrorText(OV_ERROR_NOT_ENOUGH_MEMORY));
        result = EXIT_FAILED;
    } else {
        const char *use[TEXT_COUNT];
        for (int t = 0; t < TEXT_COUNT; ++t) {
            use[t] = texts.given[t] ? texts.value[t] : rec->*kTextFields[t];
        }
        rc = LpdSetPort(rec, use[TEXT_CONTROL], use[TEXT_SPREFIX], use[TEXT_QPREFIX], use[TEXT_NPREFIX]);
        if (rc != OV_OK) {
            profileFailure("change", rc);
            result = EXIT_FAILED;
        }
    }
    for (char *t : texts.value) {
        free(t);
    }
    LpdFreePort(rec);
    return result;
}
}  // namespace

int main(int argc, char **argv) {
    ovCliHelpVersion(argc, argv, kName, kUsage, 1);
    opterr = 0;
    int opt = getopt(argc, argv, "+:");
    if (opt != -1) {
        return ovCliOptionError(kName, kUsage, argv, opt);
    }
    char **rest = argv + optind;
    int restCount = argc - optind;
    if (restCount < 1) {
        return ovCliUsageError(kName, kUsage, "no port given");
    }
    if (restCount < 2) {
        return ovCliUsageError(kName, kUsage, "no settings given for %s", rest[0]);
    }
    for (int i = 1; i < restCount; ++i) {
        int bad = checkPair(rest[i]);
        if (bad != 0) {
            return bad;
        }
    }
    return configure(rest[0], rest + 1, restCount - 1);
}
