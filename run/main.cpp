#include "platform/dos.h"
#include "run/run.h"

int main(int argc, char** argv) {
    DosExit(ZovekMain(argc, argv));
}
