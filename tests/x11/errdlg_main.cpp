// x11_errdlg: runs the port driver's job-error dialog for a port and an
// error text, as the driver does when a job failed, and prints its answer
// (102 retry, 2 cancel). Used by the X11 tests to open the dialog on a real
// screen.
#include <stdio.h>

#include "spbui.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: x11_errdlg PORT TEXT\n");
        return 2;
    }
    printf("%u\n", SpbErrorDialog(0, argv[1], argv[2]));
    return 0;
}
