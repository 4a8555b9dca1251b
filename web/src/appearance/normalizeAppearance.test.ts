import { describe, expect, it } from "vitest";
import { normalizeAppearance } from "./normalizeAppearance";
import { normalizePageSetup } from "./normalizePageSetup";
import { normalizeSpellingSettings } from "./normalizeSpellingSettings";

const DEFAULTS = {
  spellcheck: true,
  autocorrect: false,
  spellLanguages: [],
  dictionary: [],
  corrections: [],
  printPage: null,
  outlineWordWrap: true,
  outlineWidth: 245,
  outlineVisible: true,
  outlineDock: "left",
  theme: "system",
  fontFamily: "Segoe UI",
  fontSize: 16,
  fontStyle: "regular",
  zoom: 100,
  wordWrap: true,
  statusBar: true,
  lineNumbers: false,
};

describe("normalizeAppearance", () => {
  it("gives the defaults, in key order, for anything that is not an object", () => {
    for (const value of [undefined, null, 3, "dark", [], true]) {
      const normalised = normalizeAppearance(value);
      expect(normalised).toEqual(DEFAULTS);
      expect(Object.keys(normalised)).toEqual(Object.keys(DEFAULTS));
    }
  });

  it("drops unknown keys and keeps valid values", () => {
    const valid = {
      ...DEFAULTS,
      outlineDock: "floating",
      theme: "dark",
      fontFamily: "Cascadia Code",
      fontStyle: "boldItalic",
      lineNumbers: true,
      wordWrap: false,
      extra: { nested: true },
    };
    const { extra: _, ...expected } = valid;
    expect(normalizeAppearance(valid)).toEqual(expected);
  });

  it.each<[string, unknown, unknown]>([
    ["fontSize", 14.6667, 14.6667],
    ["fontSize", 200, 96],
    ["fontSize", 2, 8],
    ["fontSize", "16", 16],
    ["fontSize", Number.NaN, 16],
    ["outlineWidth", 149.5, 150],
    ["outlineWidth", 600.4, 600],
    ["outlineWidth", 320.5, 321],
    ["outlineWidth", Number.POSITIVE_INFINITY, 245],
    ["zoom", 49.4, 50],
    ["zoom", 124.5, 125],
    ["zoom", 300.6, 300],
    ["zoom", Number.NEGATIVE_INFINITY, 100],
    ["fontSize", 96.5, 96],
    ["fontSize", 10.25, 10.25],
    ["outlineWidth", "300", 245],
    ["zoom", "150", 100],
    ["theme", "Dark", "system"],
    ["outlineDock", "Right", "left"],
    ["fontFamily", "segoe ui", "Segoe UI"],
    ["fontStyle", "Bold", "regular"],
    ["lineNumbers", 1, false],
    ["outlineVisible", "false", true],
    ["autocorrect", "true", false],
    ["spellcheck", 0, true],
  ])("%s %o becomes %o", (key, stored, expected) => {
    expect(
      normalizeAppearance({ [key]: stored })[key as keyof typeof DEFAULTS],
    ).toEqual(expected);
  });
});

describe("normalizeSpellingSettings", () => {
  it("keeps trimmed, distinct, bounded language and dictionary texts", () => {
    const long85 = "a".repeat(85);
    const settings = normalizeSpellingSettings({
      spellLanguages: [
        " en-US ",
        "en-US",
        "",
        "   ",
        7,
        "de\0DE",
        long85,
        `${long85}b`,
        "fr-FR",
      ],
      // Lengths are UTF-16 units: an emoji counts two.
      dictionary: ["😀".repeat(64), "😀".repeat(65), "a".repeat(128), "Quorvane"],
    });
    expect(settings.spellLanguages).toEqual(["en-US", long85, "fr-FR"]);
    expect(settings.dictionary).toEqual(["😀".repeat(64), "a".repeat(128), "Quorvane"]);
  });

  it("keeps at most eight languages, counting only the kept ones", () => {
    const tags = ["", ...Array.from({ length: 10 }, (_, i) => `x-${i}`)];
    expect(
      normalizeSpellingSettings({ spellLanguages: tags }).spellLanguages,
    ).toEqual(tags.slice(1, 9));
  });

  it("keeps valid corrections reduced to from and to", () => {
    const settings = normalizeSpellingSettings({
      corrections: [
        { from: "teh", to: "the", note: 1 },
        { from: "two words", to: "x" },
        { from: "a", to: "" },
        { from: "b", to: "c\0" },
        { from: "x".repeat(129), to: "y" },
        { from: "z", to: "😀".repeat(65) },
        { from: "dont", to: "don't do" },
        "teh->the",
        null,
      ],
    });
    expect(settings.corrections).toEqual([
      { from: "teh", to: "the" },
      { from: "dont", to: "don't do" },
    ]);
    const many = Array.from({ length: 300 }, (_, i) => ({
      from: `w${i}`,
      to: "v",
    }));
    expect(
      normalizeSpellingSettings({ corrections: many }).corrections,
    ).toHaveLength(256);
  });
});

describe("normalizePageSetup", () => {
  const setup = {
    paper: "A4",
    orientation: "landscape",
    left: 0,
    right: 75,
    top: 12.5,
    bottom: 25,
    header: "&f",
    footer: "&p",
  };

  it("keeps a valid setup, its other fields, and cuts header and footer", () => {
    expect(
      normalizePageSetup({
        ...setup,
        header: "h".repeat(130),
        footer: 5,
        extra: "x",
      }),
    ).toEqual({ ...setup, header: "h".repeat(120), footer: "", extra: "x" });
  });

  it.each<[string, unknown]>([
    ["paper", "a4"],
    ["orientation", "Portrait"],
    ["left", -0.1],
    ["right", 75.01],
    ["top", "20"],
    ["bottom", Number.NaN],
  ])("drops the whole setup when %s is %o", (key, value) => {
    expect(normalizePageSetup({ ...setup, [key]: value })).toBeNull();
    expect(
      normalizeAppearance({ printPage: { ...setup, [key]: value } }).printPage,
    ).toBeNull();
  });
});
