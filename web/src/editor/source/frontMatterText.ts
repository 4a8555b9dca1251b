// YAML between "---" lines or TOML between "+++" lines at the very start of a file.
// The editor's parser reads it itself rather than through a syntax extension, which
// misreads the rest of a file that merely starts with a rule.
const FRONT_MATTER = /^(-{3}|\+{3})[ \t]*\n(?:([^]*?)\n)?\1[ \t]*(?=\n|$)/;

/**
 * The front matter `text` opens with: [whole, fence, content]. The pattern's back
 * reference keeps it off the browser's compiled regular expressions, and its anchor
 * alone does not stop the interpreter from trying every position of a large file.
 */
export function frontMatterOf(text: string): RegExpExecArray | null {
  return text.startsWith("---") || text.startsWith("+++") ? FRONT_MATTER.exec(text) : null;
}
