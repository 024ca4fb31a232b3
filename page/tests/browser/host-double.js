// An in-memory stand-in for the host, installed into the page before it runs
// (see harness.js). It answers the commands and the two shell
// operations the way the real host does (JSON in, JSON out, rejections carry
// a string) and records every call so that tests can check what was asked.
//
// The function below is serialised and run inside the page, so it must not
// use anything from its surroundings: the page's own default settings come in
// as an argument (see harness.js).
//
// Inside the page it is reachable as `window.__kavriDouble`:
//   state     { windows, apps, snippets, files, clipboard, settings, requestedTab } as the host holds them,
//             and ranks { [query]: { [app id]: score } }, the learned order app_get_installed_apps gives
//   calls     [{ kind: 'invoke' | 'shell', name, args, at }] in call order (at = performance.now())
//   answers   [{ name, at, size }] when each call settled; size = length of the answer as JSON text
//   clipboardVersion  counts the changes of state.clipboard (0 at the start), as the host does
//   appsVersion       the same for state.apps (the installed applications)
//   snippetsVersion   the same for state.snippets, saves and deletes included
//   launched  ids of the applications started through 'launch_app'
//   fail      { [name]: errorText }   every call of that name rejects with the text
//   delay     { [name]: ms | [ms, ...] }  answer after ms; an array is used up one entry per call
//   answer    { [name]: value }      answer with this value instead (e.g. a malformed list)
//   hidden    true after the last 'window.hide'
//   clipboardText  the last text written through 'clipboard.writeText'

export function installHostDouble(initial, pageDefaults) {
	const clone = (value) => (value === undefined ? null : JSON.parse(JSON.stringify(value)));
	// The host fills in the user's Desktop folder, which the page cannot know.
	const defaultSettings = { ...pageDefaults, search_dirs: ['/home/user/Desktop'] };
	const double = {
		state: {
			windows: [],
			apps: [],
			snippets: [],
			files: [],
			clipboard: [],
			settings: defaultSettings
		},
		calls: [],
		answers: [],
		fail: {},
		delay: {},
		answer: {},
		hidden: false,
		clipboardText: null,
		clipboardVersion: 0,
		appsVersion: 0,
		snippetsVersion: 0,
		launched: [],
		set(partial) {
			const { fail, delay, answer, ...state } = partial ?? {};
			if ('clipboard' in state) this.clipboardVersion++;
			if ('apps' in state) this.appsVersion++;
			if ('snippets' in state) this.snippetsVersion++;
			Object.assign(this.state, clone(state));
			if (fail) this.fail = { ...fail };
			if (delay) this.delay = { ...delay };
			if (answer) this.answer = clone(answer);
		},
		count(name) {
			return this.calls.filter((c) => c.name === name).length;
		}
	};

	const u32 = (v) => Number.isInteger(v) && v >= 0 && v <= 4294967295;
	const baseName = (path) => {
		const pieces = path.split(/[\\/]/);
		return pieces[pieces.length - 1] || path;
	};
	const requireString = (args, key, command) => {
		if (typeof args[key] !== 'string') throw `invalid args \`${key}\` for command \`${command}\``;
		return args[key];
	};
	const optional = (args, key) => (args[key] === undefined ? null : args[key]);

	const commands = {
		greet: (a) => `Hello, ${requireString(a, 'name', 'greet')}! You've been greeted from the kavri host.`,
		search_files: (a) => {
			const q = requireString(a, 'query', 'search_files').toLowerCase();
			return double.state.files.filter((p) => baseName(p).toLowerCase().includes(q));
		},
		// Asked with the version of the list the page holds: null snippets
		// while they are still those. Asked without one: the plain list.
		get_snippets: (a) => {
			if (!u32(a.since)) return double.state.snippets;
			const version = double.snippetsVersion;
			return { version, snippets: a.since === version ? null : double.state.snippets };
		},
		save_snippet: (a) => {
			const title = requireString(a, 'title', 'save_snippet');
			const content = requireString(a, 'content', 'save_snippet');
			const tags = optional(a, 'tags');
			if (tags !== null && !(Array.isArray(tags) && tags.every((t) => typeof t === 'string')))
				throw 'invalid args `tags` for command `save_snippet`';
			double.state.snippets.push({ title, content, tags });
			double.snippetsVersion++;
			return null;
		},
		delete_snippet: (a) => {
			const title = requireString(a, 'title', 'delete_snippet');
			double.state.snippets = double.state.snippets.filter((s) => s.title !== title);
			double.snippetsVersion++;
			return null;
		},
		get_settings: () => double.state.settings,
		save_settings: (a) => {
			const next = { ...double.state.settings };
			next.shortcut = requireString(a, 'shortcut', 'save_settings');
			next.theme_color = requireString(a, 'themeColor', 'save_settings');
			const keys = [
				['fontFamily', 'font_family', (v) => typeof v === 'string'],
				['searchDirs', 'search_dirs', (v) => Array.isArray(v) && v.every((s) => typeof s === 'string')],
				['themeMode', 'theme_mode', (v) => typeof v === 'string'],
				['showInvisibles', 'show_invisibles', (v) => typeof v === 'boolean'],
				['searchDebounceMs', 'search_debounce_ms', u32]
			];
			for (const [key, field, valid] of keys) {
				const v = optional(a, key);
				if (v === null) continue;
				if (!valid(v)) throw `invalid args \`${key}\` for command \`save_settings\``;
				next[field] = v;
			}
			double.state.settings = next;
			return null;
		},
		focus_window: (a) => {
			if (!u32(a.id)) throw 'invalid args `id` for command `focus_window`';
			requireString(a, 'appName', 'focus_window');
			return null;
		},
		open_target: (a) => {
			requireString(a, 'path', 'open_target');
			return null;
		},
		// Asked with the version of the entries the page holds: null entries
		// while they are still those. Asked without one: the plain list.
		get_clipboard_history: (a) => {
			if (!u32(a.since)) return double.state.clipboard;
			const version = double.clipboardVersion;
			return { version, entries: a.since === version ? null : double.state.clipboard };
		},
		app_get_open_windows: () => double.state.windows,
		app_get_installed_apps: (a) => {
			const version = double.appsVersion;
			const answer = { version, apps: u32(a.since) && a.since === version ? null : double.state.apps };
			// The learned order the host gives for a query, as set for that query.
			const ranks = double.state.ranks?.[a.query];
			if (ranks) answer.ranks = ranks;
			return answer;
		},
		get_file_icons: (a) => {
			if (!Array.isArray(a.paths)) throw 'invalid args `paths` for command `get_file_icons`';
			return a.paths.map(() => null);
		},
		launch_app: (a) => {
			const id = requireString(a, 'id', 'launch_app');
			if (!double.state.apps.some((app) => app.id === id)) throw `no such application: ${id}`;
			double.launched.push(id);
			return null;
		},
		take_requested_tab: () => {
			const tab = double.state.requestedTab ?? null;
			double.state.requestedTab = null;
			return tab;
		}
	};

	const shell = {
		'window.hide': () => {
			double.hidden = true;
			return null;
		},
		'clipboard.writeText': (a) => {
			if (typeof a.text !== 'string') throw 'clipboard.writeText needs a text';
			double.clipboardText = a.text;
			return null;
		}
	};

	const nextDelay = (name) => {
		const d = double.delay[name];
		if (Array.isArray(d)) return d.length ? d.shift() : 0;
		return d ?? 0;
	};

	function call(kind, table, name, args) {
		const copy = clone(args ?? {});
		double.calls.push({ kind, name, args: copy, at: performance.now() });
		const ms = nextDelay(name);
		return new Promise((resolve, reject) => {
			const settle = () => {
				const answered = (value) => {
					double.answers.push({ name, at: performance.now(), size: JSON.stringify(value ?? null).length });
					return value;
				};
				if (name in double.fail) return reject(answered(double.fail[name]));
				if (name in double.answer) return resolve(clone(answered(double.answer[name])));
				const handler = table[name];
				if (!handler)
					return reject(answered(kind === 'invoke' ? `command ${name} not found` : `${name} not allowed`));
				try {
					resolve(clone(answered(handler(copy))));
				} catch (e) {
					reject(answered(String(e)));
				}
			};
			// The real host answers asynchronously, never within the calling turn.
			setTimeout(settle, ms);
		});
	}

	double.set(initial);
	window.__kavriDouble = double;
	window.__kavri = {
		invoke: (command, args) => call('invoke', commands, command, args),
		shell: (operation, args) => call('shell', shell, operation, args)
	};
}
