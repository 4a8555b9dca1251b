// A scripted stand-in for the host's page internals, for tests.

import type { HostEvent, ShellHost } from "./shell";

export interface RecordedInvoke {
  command: string;
  args: unknown;
}

export class FakeShellHost implements ShellHost {
  readonly invokes: RecordedInvoke[] = [];
  readonly unlistened: number[] = [];
  readonly metadata: { currentWindow: { label: string } };
  /** Decides each answer; resolves with null unless a test says otherwise. */
  answer: (command: string, args: unknown) => Promise<unknown> = async () =>
    null;

  private readonly listeners = new Map<
    number,
    { event: string; handler: (e: HostEvent) => void }
  >();
  private nextId = 1;

  constructor(label = "main") {
    this.metadata = { currentWindow: { label } };
  }

  invoke(command: string, args: unknown): Promise<unknown> {
    this.invokes.push({ command, args });
    return this.answer(command, args);
  }

  listen(event: string, handler: (e: HostEvent) => void): number {
    const id = this.nextId++;
    this.listeners.set(id, { event, handler });
    return id;
  }

  unlisten(id: number): void {
    this.unlistened.push(id);
    this.listeners.delete(id);
  }

  /** Delivers an event the way the host does, to every listener of its name. */
  dispatch(event: HostEvent): void {
    for (const listener of [...this.listeners.values()]) {
      if (listener.event === event.event) listener.handler(event);
    }
  }
}
