/* The yardstick of the SLIP configuration benchmark: the least a scanner of
 * the same grammar must do. It reads the file a character at a time, drops
 * comments, splits words at blanks and commas, takes "{", "}" and "=" as
 * tokens of their own, keeps quoted and escaped characters in a word of at
 * most 64, and prints how many tokens it found. No positions, no line
 * pieces, no keywords, no records.
 * Usage: minscan FILE */
#include <stdio.h>

int main(int argc, char **argv) {
    FILE *f = argc == 2 ? fopen(argv[1], "rb") : NULL;
    if (f == NULL) {
        fprintf(stderr, "usage: minscan FILE\n");
        return 2;
    }
    char word[65];
    int n = 0, quoted = 0, escaped = 0, c;
    long tokens = 0;
    unsigned check = 0;
    while ((c = getc_unlocked(f)) != EOF) {
        if (c == '#') {
            while ((c = getc_unlocked(f)) != EOF && c != '\n') {
            }
            c = ' ';
        }
        if (escaped || (quoted && c != '"' && c != '\\')) {
            escaped = 0;
            if (n < 64) {
                word[n++] = (char)c;
            }
        } else if (c == '\\') {
            escaped = 1;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ' ' || c == ',' || (c >= '\t' && c <= '\r') || c == '{' || c == '}' || c == '=') {
            if (n > 0) {
                check += (unsigned char)word[0];
                tokens++;
                n = 0;
            }
            tokens += c == '{' || c == '}' || c == '=';
        } else if (n < 64) {
            word[n++] = (char)c;
        }
    }
    tokens += n > 0;
    fclose(f);
    printf("%ld tokens (%u)\n", tokens, check);
    return 0;
}
