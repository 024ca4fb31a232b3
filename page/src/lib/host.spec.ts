// The page's half of the command contract: every command call of host.ts,
// with the arguments it sends, is the one listed in
// tests/contract/page_calls.json, which the host's tests run through its
// command table (tests/app/page_contract_test.cpp).
import { afterEach, describe, expect, it, vi } from 'vitest';
import pageCalls from '../../../tests/contract/page_calls.json';
import * as host from '$lib/host';

type Call = { name: string; args: Record<string, unknown> };
const contract: { calls: Call[] } = pageCalls;
function listed<Args>(name: string): Args {
	const call = contract.calls.find((c) => c.name === name);
	if (!call) throw new Error(`${name} is not in tests/contract/page_calls.json`);
	return call.args as Args;
}

// Each function of host.ts that calls a command, given the listed arguments.
const callers: Record<string, () => Promise<unknown>> = {
	getSettings: () => host.getSettings(),
	saveSettings: () => host.saveSettings(listed<host.SaveSettingsArgs>('save_settings')),
	getSnippets: () => host.getSnippets(listed<{ since: number }>('get_snippets').since),
	saveSnippet: () => host.saveSnippet(listed<host.SaveSnippetArgs>('save_snippet')),
	deleteSnippet: () => host.deleteSnippet(listed<{ title: string }>('delete_snippet').title),
	getOpenWindows: () => host.getOpenWindows(),
	searchFiles: () => host.searchFiles(listed<{ query: string }>('search_files').query),
	getClipboardHistory: () =>
		host.getClipboardHistory(listed<{ since: number }>('get_clipboard_history').since),
	focusWindow: () => {
		const { id, appName } = listed<{ id: number; appName: string }>('focus_window');
		return host.focusWindow(id, appName);
	},
	openTarget: () => host.openTarget(listed<{ path: string }>('open_target').path),
	getInstalledApps: () => {
		const { since, query } = listed<{ since: number; query: string }>('app_get_installed_apps');
		return host.getInstalledApps(since, query);
	},
	launchApp: () => {
		const { id, query } = listed<{ id: string; query: string }>('launch_app');
		return host.launchApp(id, query);
	},
	getFileIcons: () => host.getFileIcons(listed<{ paths: string[] }>('get_file_icons').paths),
	takeRequestedTab: () => host.takeRequestedTab()
};
// Shell operations, which the bridge answers without the command table.
const shellOperations = ['hideWindow', 'writeClipboardText'];

describe('the command calls of host.ts', () => {
	afterEach(() => vi.unstubAllGlobals());

	it('are the listed ones: the same names, argument names and values', async () => {
		const sent: Call[] = [];
		vi.stubGlobal('window', {
			__kavri: {
				invoke: async (name: string, args: Record<string, unknown>) => {
					sent.push({ name, args: JSON.parse(JSON.stringify(args)) });
					return null;
				},
				shell: async () => null
			}
		});
		for (const call of Object.values(callers)) await call();
		expect(sent).toEqual(contract.calls);
	});

	it('are all in the table above: every function of host.ts is a command or a shell operation', () => {
		const functions = Object.entries(host)
			.filter(([, value]) => typeof value === 'function')
			.map(([name]) => name)
			.sort();
		expect(functions).toEqual([...Object.keys(callers), ...shellOperations].sort());
	});
});
