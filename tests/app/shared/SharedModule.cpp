// A library of the maker's shared folders, for the search of the shared-library loader.
extern "C" int SxhSharedModuleAnswer() { return 42; }
