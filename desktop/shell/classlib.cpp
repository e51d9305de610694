// Shared pieces of the terminal-object class libraries (see dkclasslib.h).
#include "orvane/dkclasslib.h"

#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Builds class objects from a spec, restores an object's settings record from its program details,
// and supplies the bounded text, number, option and word helpers for reading such settings. Class
// creation settles the parent and metaclass first, then adds methods and stores the data token and
// parent table through which methods later reach instance data and inherited code. A settings
// record begins with its own size as a validity mark, and option parsing writes into it at offsets
// taken from a table.
void dkclTrace(const char *file, int line, const char *className, const char *label) {
    if (dkTraceLevel() <= 0) {
        return;
    }
    const char *base = strrchr(file, '/');
    dkPrintf("\"%s\": %d:\tIn %s:%s \n", base != nullptr ? base + 1 : file, line, className, label);
}

DkObject *dkclNewClass(const DkclClassSpec *desc, int major, int minor) {
    // Zero accepts whatever the spec has. For a spec of 2.1, requests 0.0, 2.0 and 2.1 pass, while
    // 2.2 and 1.0 fail. The check precedes the lookup below, so a wrong version is refused even
    // when the class exists.
    if ((major != 0 && major != desc->major) || (minor != 0 && minor > desc->minor)) {
        dkPrintf("%s: Error, bad version numbers.\n", desc->entryName);
        dkRaiseError(DK_ERROR_BAD_VERSION);
        return nullptr;
    }
    if (*desc->classObject != nullptr) {
        return *desc->classObject;
    }
    if (dkClassManager() == nullptr) {
        dkEnvironmentStart();
        if (dkClassManager() == nullptr) {
            dkRaiseError(DK_ERROR_NO_CLASS_MANAGER);
            return nullptr;
        }
    }
    if (desc->parentNew != nullptr) {
        desc->parentNew(desc->parentMajor, desc->parentMinor);
    }
    // The result of the parent's creation entry is not used; this lookup by name and version
    // decides whether the parent is there.
    DkObject *parent = dkFindClass(desc->parentName, desc->parentMajor, desc->parentMinor);
    if (parent == nullptr) {
        dkRaiseError(DK_ERROR_NO_PARENT);
        return nullptr;
    }
    DkObject *meta = nullptr;
    if (desc->metaNew != nullptr) {
        desc->metaNew(0, 0);
        meta = dkFindClass(desc->metaName, 0, 0);
        if (meta == nullptr) {
            dkRaiseError(DK_ERROR_NO_METACLASS);
            return nullptr;
        }
    } else {
        meta = dkClassOf(parent);
    }
    DkObject *cls = dkClassCreate(meta);
    if (cls == nullptr || !dkClassInit(cls, desc->name, parent, desc->dataSize, desc->methodCount,
                                       desc->major, desc->minor)) {
        return nullptr;
    }
    // Tokens come out in the order of the methods array, and callers pair them by index, so tokens
    // needs room for methodCount entries.
    for (int i = 0; i < desc->methodCount; ++i) {
        desc->tokens[i] = dkClassAddMethod(cls, desc->methods[i].name, "----", desc->methods[i].proc,
                                           dkRedispatchStub, dkApplyStub);
    }
    for (int i = 0; i < desc->overrideCount; ++i) {
        dkClassOverride(cls, desc->overrides[i].name, desc->overrides[i].proc);
    }
    desc->cclassData->instanceDataToken = dkClassDataToken(cls);
    desc->cclassData->parentMtab = dkClassParentTable(cls);
    if (!dkClassReady(cls)) {
        return nullptr;
    }
    *desc->classObject = cls;
    return cls;
}

// Returns 0 only when the parent's restore is absent or fails. Missing details or a failed
// allocation still give 1, with a zeroed record that carries its size.
int dkclRestore(DkObject *self, uint32_t reserved, const DkMethodTable *parentMtab, void *inst,
                uint32_t instSize, DkclParseDetailsFn parse) {
    DkRestoreStateFn parentRestore =
        reinterpret_cast<DkRestoreStateFn>(dkResolveInTable(parentMtab, DkProgramClassData.dkRestoreState));
    if (parentRestore == nullptr || !parentRestore(self, reserved)) {
        return 0;
    }
    dkclFreshRecord(inst, instSize);
    DkQueryProgDetailsFn query =
        reinterpret_cast<DkQueryProgDetailsFn>(dkResolveByName(self, "dkQueryProgDetails"));
    // The first query passes no buffer and only obtains the size; the second fills the block
    // allocated from it.
    uint32_t size = 0;
    if (query == nullptr || !query(self, nullptr, &size) || size == 0) {
        return 1;
    }
    DkProgDetails *details = static_cast<DkProgDetails *>(dkAllocMem(self, size));
    if (details == nullptr) {
        return 1;
    }
    // The block is freed right after this, so parse must copy whatever it wants to keep.
    if (query(self, details, &size)) {
        parse(inst, details);
    }
    dkFreeMem(self, details);
    return 1;
}

// Copies at most size - 1 bytes and terminates the result: size 4 turns "hello" into "hel". A null
// src gives an empty string, and size 0 leaves dst untouched.
void dkclCopyCut(char *dst, size_t size, const char *src) {
    if (size == 0) {
        return;
    }
    size_t n = src != nullptr ? strnlen(src, size - 1) : 0;
    if (n > 0) {
        memcpy(dst, src, n);
    }
    dst[n] = '\0';
}

// Keeps *len below size once it starts there. With size 10 and *len 7, a five-character text is
// cut to two and *len becomes 9; later appends then add nothing.
void dkclAppendf(char *out, size_t size, size_t *len, const char *format, ...) {
    if (*len >= size) {
        return;
    }
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(out + *len, size - *len, format, ap);
    va_end(ap);
    if (n > 0) {
        *len += static_cast<size_t>(n) < size - *len ? static_cast<size_t>(n) : size - *len - 1;
    }
}

const DkclSession *dkclSessionOf(const DkclSessionTable *table, int32_t type) {
    for (int i = 0; i < table->count; ++i) {
        if (table->rows[i].type == type) {
            return &table->rows[i];
        }
    }
    return table->other;
}

// The executable only decides whether the details belong to this table; the category picks the
// type, whichever row's program matched. On 0, *type is left alone.
int dkclSessionFromDetails(const DkclSessionTable *table, const DkProgDetails *details, int32_t *type) {
    if (details->executable == nullptr) {
        return 0;
    }
    // Exact comparison: the same name in lower case is another program.
    bool known = strcmp(details->executable, table->other->executable) == 0;
    for (int i = 0; i < table->count && !known; ++i) {
        known = strcmp(details->executable, table->rows[i].executable) == 0;
    }
    if (!known) {
        return 0;
    }
    *type = table->other->type;
    for (int i = 0; i < table->count; ++i) {
        if (table->rows[i].category == details->category) {
            *type = table->rows[i].type;
            break;
        }
    }
    return 1;
}

namespace {

const DkclOption *findOption(const DkclOptionTable *table, const char *word) {
    for (int i = 0; i < table->count; ++i) {
        const DkclOption &o = table->options[i];
        // In letter mode names carry no dash and only the letter after it counts, so "-port"
        // matches the name "p". Otherwise the name must equal the whole word, dash included.
        if (table->byLetter ? (word[1] != '\0' && o.name[0] == word[1]) : strcmp(o.name, word) == 0) {
            return &o;
        }
    }
    return nullptr;
}

}  // namespace

void dkclParseWords(const DkclOptionTable *table, void *inst, char *const *words, int count,
                    const char **dropped) {
    unsigned char *base = static_cast<unsigned char *>(inst);
    char *host = reinterpret_cast<char *>(base + table->hostOffset);
    for (int i = 0; i < count;) {
        const char *word = words[i++];
        if (word[0] != '-') {
            // The first plain word wins, provided the host field was empty on entry; later ones
            // are ignored.
            if (host[0] == '\0') {
                dkclCopyCut(host, table->hostSize, word);
            }
            continue;
        }
        const DkclOption *o = findOption(table, word);
        if (o == nullptr) {
            continue;
        }
        if (o->kind == DKCL_OPT_FLAG) {
            uint32_t one = 1;
            memcpy(base + o->offset, &one, sizeof one);
            continue;
        }
        // Without a value the option has no effect, and a following word with a dash is left for
        // the next pass as an option of its own.
        if (i >= count || words[i][0] == '-') {
            continue;
        }
        const char *value = words[i++];
        if (o->kind == DKCL_OPT_TEXT) {
            dkclCopyCut(reinterpret_cast<char *>(base + o->offset), o->size, value);
        } else if (o->kind == DKCL_OPT_NUMBER) {
            int32_t v = dkclDecimal(value);
            // Copying bytes avoids any need for the field to be aligned within the record.
            memcpy(base + o->offset, &v, sizeof v);
        } else if (dropped != nullptr) {
            *dropped = value;
        }
    }
}

int dkclIsValid(const void *inst, uint32_t size) {
    uint32_t v;
    memcpy(&v, inst, sizeof v);
    return v == size;
}

// The size goes in after the clearing, which would otherwise wipe the mark dkclIsValid looks for.
void dkclFreshRecord(void *inst, uint32_t size) {
    memset(inst, 0, size);
    memcpy(inst, &size, sizeof size);
}

// Reads an optional sign and leading digits, then stops: "12ab" gives 12, and text without digits
// gives 0.
int32_t dkclDecimal(const char *text) {
    const char *p = text;
    int negative = 0;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Accumulation stops once v passes INT_MAX, so long input cannot overflow it;
        // "99999999999" stops at 9999999999 and is then clamped to INT_MAX.
        if (v <= INT_MAX) {
            v = v * 10 + (*p - '0');
        }
    }
    if (negative) {
        v = -v;
    }
    if (v > INT_MAX) {
        return INT_MAX;
    }
    if (v < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int32_t>(v);
}

// On success the words point into w->buffer, so both live until dkclFreeWords. On failure
// everything is already released.
int dkclSplitWords(DkclWords *w, const char *text) {
    w->buffer = strdup(text != nullptr ? text : "");
    w->count = 0;
    size_t len = w->buffer != nullptr ? strlen(w->buffer) : 0;
    // Words need a blank between them, so len / 2 + 1 slots suffice: "a b c" has length 5 and gets
    // 3.
    w->word = static_cast<char **>(calloc(len / 2 + 1, sizeof(char *)));
    if (w->buffer == nullptr || w->word == nullptr) {
        dkclFreeWords(w);
        return 0;
    }
    for (char *p = w->buffer; *p != '\0';) {
        if (*p == ' ') {
            *p++ = '\0';
            continue;
        }
        w->word[w->count++] = p;
        while (*p != '\0' && *p != ' ') {
            ++p;
        }
    }
    return 1;
}

// Clearing the pointers makes a second call on the same struct harmless.
void dkclFreeWords(DkclWords *w) {
    free(w->buffer);
    free(w->word);
    w->buffer = nullptr;
    w->word = nullptr;
    w->count = 0;
}

OvHmod dkclModuleHandle(const char *name, OvHmod *cache) {
    // Zero means not found yet; a failed query is not cached, so the next call tries again.
    if (*cache == 0) {
        OvHmod mod = 0;
        if (ovModQueryHandle(name, &mod) == OV_OK) {
            *cache = mod;
        }
    }
    return *cache;
}
