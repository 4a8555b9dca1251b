import { describe, expect, it } from "vitest";
import { chunkEntries, chunksNear } from "./outlineChunks";

describe("chunksNear", () => {
  const tens = Array.from({ length: 10 }, () => 100);
  it.each([
    ["the top: the view and one more below", tens, 0, 100, { first: 0, last: 2 }],
    ["the middle: one view more either side", tens, 450, 550, { first: 3, last: 6 }],
    ["the end", tens, 900, 1000, { first: 8, last: 9 }],
    ["a view taller than the list", tens, 0, 5000, { first: 0, last: 9 }],
    ["past the end of a list that got shorter", [100, 100], 3000, 3100, { first: 1, last: 1 }],
    ["uneven heights", [10, 500, 10, 10, 10], 520, 530, { first: 2, last: 4 }],
    ["no view yet", tens, 0, 0, { first: 0, last: 0 }],
  ])("%s", (_, heights, top, bottom, range) => {
    expect(chunksNear(heights, top, bottom)).toEqual(range);
  });

  it("gives the last chunk its rest of the entries", () => {
    expect(chunkEntries(0, 250)).toEqual([0, 100]);
    expect(chunkEntries(2, 250)).toEqual([200, 250]);
  });
});
