// The source of the libraries that only carry a precompiled header for the targets that reuse it.
