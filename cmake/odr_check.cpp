// The one-definition check's own translation unit (cmake/odr_check.cmake): the library it makes
// only gathers the modules and test helpers for its link.
