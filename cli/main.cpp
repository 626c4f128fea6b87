/*
 * Passes the process arguments to run and returns its result as the exit status.
 */
#include "Cli.h"

int main(int argc, char** argv) {
    return sorvane::cli::run(argc, argv);
}
