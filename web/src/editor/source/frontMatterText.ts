// YAML between "---" lines or TOML between "+++" lines at the very start of a file.
// The editor's parser reads it itself rather than through a syntax extension, which
// misreads the rest of a file that merely starts with a rule.
export const FRONT_MATTER = /^(-{3}|\+{3})[ \t]*\n(?:([^]*?)\n)?\1[ \t]*(?=\n|$)/;
