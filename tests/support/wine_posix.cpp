// A POSIX build runs natively.
#include "support/wine.h"

bool underWine() {
    return false;
}
