#include "platform/dos.h"
#include "platform/pc.h"
#include "run/run.h"

int main(int argc, char** argv) {
    // The PC as it stands after power-on: 80 x 25 colour text, an empty keyboard buffer.
    ResetPc();
    DosExit(ZovekMain(argc, argv));
}
