// The unit that compiles a set of precompiled headers once for every target that reuses it.
