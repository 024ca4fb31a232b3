// The page's only way to the host. The host injects `window.__kavri` before
// the page runs; every call returns a promise that rejects with the host's
// error text (a string).

type HostBridge = {
	invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
	shell(operation: string, args: Record<string, unknown>): Promise<unknown>;
};

declare global {
	interface Window {
		__kavri?: HostBridge;
	}
}

function bridge(): HostBridge {
	const host = window.__kavri;
	if (!host) throw 'host bridge is not available';
	return host;
}

/** Calls a host command with a JSON object of arguments. */
export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
	return (await bridge().invoke(command, args)) as T;
}

/** Asks the shell to hide the launcher window. */
export async function hideWindow(): Promise<void> {
	await bridge().shell('window.hide', {});
}

/** Writes plain text to the system clipboard through the host. */
export async function writeClipboardText(text: string): Promise<void> {
	await bridge().shell('clipboard.writeText', { text });
}
