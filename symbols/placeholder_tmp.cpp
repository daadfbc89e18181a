namespace { [[maybe_unused]] int placeholder_tmp = 0; }
