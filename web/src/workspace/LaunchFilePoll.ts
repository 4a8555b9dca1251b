import { nativeBridge } from "../host/bridge";
import type { LaunchFileResult } from "../host/types";
import { splitLaunchFiles } from "./launchFiles";
import { listOf } from "./listOf";
import type { Workspace } from "./Workspace";

export const LAUNCH_POLL_INTERVAL = 1500;

/**
 * Pulls the files queued for this window by a launch. Items the host has handed over
 * stay in the buffer until the page is free to add them, so none is lost to a dialog
 * or a busy page.
 */
export class LaunchFilePoll {
  private readonly buffer: LaunchFileResult[] = [];
  private inFlight = false;
  private interval: ReturnType<typeof setInterval> | null = null;

  constructor(private readonly workspace: Workspace) {}

  start(): void {
    void this.run();
    this.interval = setInterval(() => void this.run(), LAUNCH_POLL_INTERVAL);
  }

  stop(): void {
    if (this.interval !== null) clearInterval(this.interval);
    this.interval = null;
  }

  private blocked(): boolean {
    const { busy, closing } = this.workspace.getState();
    return this.workspace.isGone || busy || closing || this.workspace.dialogOpen();
  }

  async run(): Promise<void> {
    if (this.inFlight || this.blocked()) return;
    this.inFlight = true;
    let becameBusy = false;
    try {
      this.buffer.push(...listOf(await nativeBridge.launchFiles()));
      if (this.blocked() || this.buffer.length === 0) return;
      this.workspace.setBusy(true);
      becameBusy = true;
      const { documents, errors } = splitLaunchFiles(this.buffer.splice(0));
      await this.workspace.addDocuments(documents);
      if (errors.length > 0) this.workspace.report(errors.join("\n"));
    } catch (failure) {
      this.workspace.report(failure);
    } finally {
      this.inFlight = false;
      if (becameBusy) this.workspace.setBusy(false);
    }
  }
}
