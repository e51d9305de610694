// Parsing a configuration file into the list of interface records, and
// releasing that list.
//
// A statement is "interface", a name and a block. The block machine keeps
// three things across values and across blocks: whether a value is expected
// (set by "="), the last parameter keyword read and whether it takes a value.
// So "mtu = 500 = 600" stores 600, and a block that starts with "= value"
// stores into the last value-taking parameter of an earlier block.
#include <stdlib.h>
#include <string.h>

#include "slcprivate.h"

extern "C" {
int slcDebug = 0;
void *(*slcAlloc)(size_t size) = malloc;
}

namespace {

// The default record at the start of every parse.
const SlcInterface kDefaultStart = {
    "", 296, 0, 0, 0, 0, 4096, 0, 12, 24, 1, SLC_COMPRESSION_OFF, nullptr, nullptr, nullptr, nullptr,
};

struct Parse {
    SlcReader rd;
    const char *path;
    SlcInterface **list;
    SlcInterface def;              // the default record of this parse
    SlcInterface *current;         // record the block fills
    SlcToken tok;
    int line;                      // position of the last token
    int col;
    bool expectValue;              // "=" read, a value is due
    bool takesValue;               // the last parameter keyword takes a value
    const SlcKeyword *parm;        // the last parameter keyword, or none
};

void trace(const char *line) {
    if (slcDebug) {
        fputs(line, stdout);
    }
}

void nextToken(Parse &p) {
    _slcGetToken(&p.rd, &p.tok, &p.line, &p.col);
}

char *copyString(const char *s) {
    size_t len = strlen(s) + 1;
    char *copy = static_cast<char *>(slcAlloc(len));
    if (copy) {
        memcpy(copy, s, len);
    }
    return copy;
}

void freeRecord(SlcInterface *r) {
    free(r->device);
    free(r->attachcmd);
    free(r->attachparms);
    free(r);
}

// A new interface named `name`, made from the default record: its numbers,
// flags and attach strings, but always the device "com" + (digit + 1).
SlcInterface *newInterface(const SlcInterface &def, const char *name) {
    SlcInterface *r = static_cast<SlcInterface *>(slcAlloc(sizeof *r));
    if (r == nullptr) {
        return nullptr;
    }
    *r = def;
    r->attachcmd = r->attachparms = nullptr;
    r->next = nullptr;
    memcpy(r->name, name, SLC_NAME_SIZE);
    char device[] = "com1";
    device[3] = static_cast<char>(name[2] + 1);
    r->device = copyString(device);
    bool ok = r->device != nullptr;
    if (ok && def.attachcmd) {
        ok = (r->attachcmd = copyString(def.attachcmd)) != nullptr;
    }
    if (ok && def.attachparms) {
        ok = (r->attachparms = copyString(def.attachparms)) != nullptr;
    }
    if (!ok) {
        freeRecord(r);
        return nullptr;
    }
    return r;
}

bool isInterfaceName(const SlcToken &t) {
    return t.length == 3 && (t.text[0] == 's' || t.text[0] == 'S') &&
           (t.text[1] == 'l' || t.text[1] == 'L') && t.text[2] == '0';
}

// Makes the record named by the current token current. Returns 1 after a
// report.
int chooseRecord(Parse &p) {
    if (isInterfaceName(p.tok)) {
        char name[SLC_NAME_SIZE] = {'s', 'l', p.tok.text[2], '\0'};
        SlcInterface **tail = p.list;
        for (; *tail != nullptr; tail = &(*tail)->next) {
            if (strcmp((*tail)->name, name) == 0) {
                return _slcError(p.path, p.line, p.col, "Duplicate interface \"%s\"", name);
            }
        }
        if (slcDebug) {
            printf("[slcParse] Process new interface '%s'\n", name);
        }
        SlcInterface *r = newInterface(p.def, name);
        if (r == nullptr) {
            return _slcError(p.path, p.line, p.col, "Error allocating space for new interface");
        }
        *tail = r;
        p.current = r;
        return 0;
    }
    if (slcWordIs(&p.tok, "default")) {
        p.current = &p.def;
        trace("[slcParse] Processsing default interface\n");
        return 0;
    }
    return _slcError(p.path, p.line, p.col, "Invalid interface \"%s\" (use sl0 or 'default')", p.tok.text);
}

// Reports a result of _slcSetParm other than 0 for the current token.
int reportSetResult(Parse &p, int rc) {
    switch (rc) {
    case SLC_SET_INVALID:
        return _slcError(p.path, p.line, p.col, "Invalid parameter value \"%s\"", p.tok.text);
    case SLC_SET_RANGE:
        return _slcError(p.path, p.line, p.col, "Parameter value (%s) out of range (%d-%d)", p.tok.text,
                         p.parm->min, p.parm->max);
    case SLC_SET_NOMEM:
        return _slcError(p.path, p.line, p.col, "Memory allocation failure while parsing parameter");
    case SLC_SET_UNKNOWN:
        return _slcError(p.path, p.line, p.col, "Internal error - unknown parameter");
    default:
        return _slcError(p.path, p.line, p.col, "Internal error - unknown result (%d) from _slcSetIntfParm",
                         rc);
    }
}

// The file ended where a "}" (or a statement) was due. A read error is named
// as such rather than taken for the end of the file.
int reportEnd(Parse &p, const char *fmt, const char *arg) {
    if (p.rd.readError) {
        return _slcError(p.path, p.line, p.col, "Error reading file");
    }
    return _slcError(p.path, p.line, p.col, fmt, arg);
}

// Reads the tokens of one block up to its "}". Returns 1 after a report.
int readBlock(Parse &p) {
    for (;;) {
        nextToken(p);
        const char *orEquals = p.expectValue ? "" : " or =";
        switch (p.tok.type) {
        case SLC_TOK_WORD:
            if (p.expectValue) {
                int rc = _slcSetParm(p.current, p.parm, &p.tok);
                if (rc != SLC_SET_OK) {
                    return reportSetResult(p, rc);
                }
                p.expectValue = false;
            } else {
                int idx = _slcFindKeyword(&p.tok, slcParmTable);
                if (idx < 0) {
                    return _slcError(p.path, p.line, p.col, "Invalid parameter \"%s\"", p.tok.text);
                }
                p.parm = &slcParmTable[idx];
                p.takesValue = p.parm->kind != SLC_KIND_FLAG;
                if (!p.takesValue) {
                    int rc = _slcSetParm(p.current, p.parm, nullptr);
                    if (rc != SLC_SET_OK) {
                        return reportSetResult(p, rc);
                    }
                }
            }
            break;
        case SLC_TOK_EQUALS:
            if (p.expectValue || p.parm == nullptr) {
                // Also "=" before any parameter keyword of the parse.
                return _slcError(p.path, p.line, p.col, "Expecting parameter, read \"%s\"", p.tok.text);
            }
            if (!p.takesValue) {
                return _slcError(p.path, p.line, p.col, "Parameter \"%s\" does not require a value",
                          p.parm->keyword);
            }
            p.expectValue = true;
            break;
        case SLC_TOK_CLOSE:
            if (p.expectValue) {
                return _slcError(p.path, p.line, p.col, "Expecting parameter value, read \"%s\"", p.tok.text);
            }
            return 0;
        case SLC_TOK_EOF:
            return reportEnd(p, "Expecting }%s, got End-Of-File", orEquals);
        case SLC_TOK_NONE:
        case SLC_TOK_TOO_LONG:
            return _slcError(p.path, p.line, p.col, "Tokenize error %d (%s) while reading file.", p.tok.type,
                      slcTokenErrorNames[p.tok.type]);
        default:   // "{"
            return _slcError(p.path, p.line, p.col, "Expecting }%s, read \"%s\"", orEquals, p.tok.text);
        }
    }
}

int parseStatements(Parse &p) {
    for (;;) {
        nextToken(p);
        if (p.tok.type == SLC_TOK_EOF) {
            if (p.rd.readError) {
                return _slcError(p.path, p.line, p.col, "Error reading file");
            }
            trace("[slcParse] Got valid EOF\n");
            return 0;
        }
        if (p.tok.type != SLC_TOK_WORD || _slcFindKeyword(&p.tok, slcCommandTable) != 0) {
            return _slcError(p.path, p.line, p.col, "Invalid command encountered - \"%s\"", p.tok.text);
        }
        nextToken(p);
        if (p.tok.type != SLC_TOK_WORD) {
            return _slcError(p.path, p.line, p.col, "Missing interface name");
        }
        if (chooseRecord(p) != 0) {
            return 1;
        }
        nextToken(p);
        if (p.tok.type != SLC_TOK_OPEN) {
            return _slcError(p.path, p.line, p.col, "Expecting {, read \"%s\"", p.tok.text);
        }
        if (readBlock(p) != 0) {
            return 1;
        }
    }
}

}  // namespace

extern "C" int _slcParseOpen(FILE *file, const char *path, SlcInterface **list) {
    Parse p = {};
    p.path = path;
    p.list = list;
    p.def = kDefaultStart;
    int rc = 1;
    if (_slcReaderStart(&p.rd, file) == 0) {
        rc = parseStatements(p);
    } else {   // opened but not readable at all, such as a directory
        trace("[slcParse] Can't open file\n");
    }
    free(p.def.device);
    free(p.def.attachcmd);
    free(p.def.attachparms);
    return rc;
}

extern "C" int slcParse(const char *path, SlcInterface **list) {
    if (path == nullptr || list == nullptr) {
        return 1;   // nothing to open, or nowhere to put the records
    }
    if (slcDebug) {
        printf("[slcParse] Starting config parse for file %s\n", path);
    }
    FILE *file = fopen(path, "rb");
    if (file == nullptr) {
        trace("[slcParse] Can't open file\n");
        return 1;
    }
    int rc = _slcParseOpen(file, path, list);
    fclose(file);
    return rc;
}

extern "C" void slcFree(SlcInterface **list) {
    trace("[slcFree] Freeing interfaces\n");
    for (SlcInterface *r = list ? *list : nullptr, *next; r != nullptr; r = next) {
        next = r->next;
        freeRecord(r);
    }
    if (list) {
        *list = nullptr;
    }
    trace("[slcFree] Done\n");
}
