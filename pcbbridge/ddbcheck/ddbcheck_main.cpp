// ddbcheck: checks and repairs design database files (see pcbbridge/README.md).
#include "pcbbridge/ddb_check_command.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return static_cast<int>(ddb::RunDdbCheck(arguments, std::cout, std::cerr));
}
