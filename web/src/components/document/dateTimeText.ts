/** Today's date and time as the web view formats them by default (numeric date, time with seconds). */
export function dateTimeText(now: Date = new Date()): string {
  return now.toLocaleString();
}
