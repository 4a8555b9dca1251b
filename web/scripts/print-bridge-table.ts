// Prints the page's command table as JSON, for comparison with the host's table:
// npx vite-node scripts/print-bridge-table.ts
import { bridgeCommandTable } from "../src/host/commandTable";

process.stdout.write(`${JSON.stringify(bridgeCommandTable, null, 2)}\n`);
