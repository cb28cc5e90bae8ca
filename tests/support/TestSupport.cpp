// Shared helpers for every test suite live here and in the headers beside this file.
