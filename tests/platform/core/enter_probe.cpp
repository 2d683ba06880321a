// The process entry of the platform probe: every argument is handed over.
#include <string>
#include <vector>

#include "platform/api/native_entry.h"

int main(int argc, char** argv) {
    return EnterWinMain(std::vector<std::string>(argv + 1, argv + argc));
}
