import { blockMemoryOf } from "../source/sourceMemory";
import type { Fixture } from "./sessionFixture";

/** The line range of the top-level block `index` in the text it was read from. */
export function blockLines(fixture: Fixture, text: string, index: number): [number, number] {
  const { state } = fixture.session.view;
  const origin = blockMemoryOf(state)!.originOf(state.doc.child(index))!;
  let offset = 0;
  for (let i = 0; i < origin.index; i++) offset += origin.source.gaps[i]!.length + origin.source.blocks[i]!.text.length;
  offset += origin.source.gaps[origin.index]!.length;
  const first = text.slice(0, offset).split("\n").length - 1;
  return [first, first + origin.text.split("\n").length];
}
