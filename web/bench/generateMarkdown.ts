// Deterministic notes of a given size: headings, paragraphs, lists, tables and code.

const WORDS =
  "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et dolore magna aliqua".split(
    " ",
  );

function sentence(seed: number, length: number): string {
  const words: string[] = [];
  for (let i = 0; i < length; i++)
    words.push(WORDS[(seed * 7 + i * 13) % WORDS.length]!);
  return words.join(" ");
}

function section(n: number): string {
  return [
    `## Section ${n}: ${sentence(n, 4)}`,
    "",
    `${sentence(n, 40)}. Some **bold ${sentence(n + 1, 2)}** and *emphasis* with \`code\` and a [link](https://example.com/${n}).`,
    "",
    `- ${sentence(n + 2, 8)}`,
    `- ${sentence(n + 3, 8)}`,
    `  - ${sentence(n + 4, 6)}`,
    `1. ${sentence(n + 5, 7)}`,
    `2. ${sentence(n + 6, 7)}`,
    "",
    "| Name | Value | Note |",
    "| --- | ---: | :-- |",
    `| ${sentence(n, 2)} | ${n} | ${sentence(n + 7, 3)} |`,
    `| ${sentence(n + 1, 2)} | ${n * 2} | ${sentence(n + 8, 3)} |`,
    "",
    "```ts",
    `function section${n}(value: number): number {`,
    `  // ${sentence(n + 9, 5)}`,
    `  return value * ${n};`,
    "}",
    "```",
    "",
    `> ${sentence(n + 10, 20)}.`,
    "",
  ].join("\n");
}

export function generateMarkdown(bytes: number): string {
  const parts: string[] = [`# Benchmark note of ${bytes} bytes\n\n`];
  let size = parts[0]!.length;
  for (let n = 1; size < bytes; n++) {
    const next = section(n);
    parts.push(next);
    size += next.length;
  }
  return parts.join("");
}
